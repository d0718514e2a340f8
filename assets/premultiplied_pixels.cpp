// Build step: writes a picture as its width and height (32-bit little-endian) followed by its
// premultiplied ARGB32 pixels, row by row, so that the program can draw it straight from its
// read-only data without decoding it.
// Usage: premultiplied_pixels <picture> <output>
#include <QImage>
#include <QSaveFile>
#include <QtEndian>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <picture> <output>\n", argv[0]);
        return 2;
    }
    const QImage picture = QImage(QString::fromLocal8Bit(argv[1]))
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) {
        std::fprintf(stderr, "%s: cannot read %s as a picture\n", argv[0], argv[1]);
        return 1;
    }
    QSaveFile output(QString::fromLocal8Bit(argv[2]));
    if (!output.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    const quint32 size[2]
        = {qToLittleEndian(quint32(picture.width())), qToLittleEndian(quint32(picture.height()))};
    output.write(reinterpret_cast<const char *>(size), sizeof size);
    const qsizetype rowBytes = qsizetype(picture.width()) * 4;
    for (int row = 0; row < picture.height(); ++row)
        output.write(reinterpret_cast<const char *>(picture.constScanLine(row)), rowBytes);
    if (!output.commit()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
