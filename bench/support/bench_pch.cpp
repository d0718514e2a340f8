// The benchmarks' precompiled header is built with this library.
