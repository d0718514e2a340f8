#include "host/startup_heap.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <malloc.h>
#include <unistd.h>

#include <memory>
#include <thread>
#include <vector>

using orvex::host::StartupHeap;

namespace {

std::uintptr_t programBreak()
{
    return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

// The kernel's flags for the mapping holding `address`, empty when none does.
QList<QByteArray> mappingFlags(std::uintptr_t address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    bool inside = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        if (line.startsWith("VmFlags:")) {
            if (inside)
                return line.mid(8).simplified().split(' ');
            continue;
        }
        // A mapping's first line: "low-high perms ...".
        const qsizetype dash = line.indexOf('-');
        if (dash > 0 && dash < line.indexOf(' ')) {
            bool ok = false;
            const auto low = line.left(dash).toULongLong(&ok, 16);
            const auto high
                = line.mid(dash + 1, line.indexOf(' ') - dash - 1).toULongLong(nullptr, 16);
            if (ok)
                inside = address >= low && address < high;
        }
    }
    return {};
}

bool kernelHasHugePages()
{
    return QFileInfo::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
}

} // namespace

// The heap that start-up grows into: its allocations land in one region the kernel may back with
// huge pages, and once settled the process keeps none of the unused reserve.
class StartupHeapTest : public QObject {
    Q_OBJECT
private slots:
    void startUpAllocatesInTheRegionAndSettlingGivesTheReserveBack()
    {
        StartupHeap heap;
        QVERIFY(heap.begin() != 0);
        QVERIFY(heap.end() - heap.begin() >= (16u << 20));
        if (kernelHasHugePages())
            QVERIFY(mappingFlags(heap.begin()).contains("hg"));

        std::vector<std::unique_ptr<char[]>> blocks;
        for (int i = 0; i < 4096; ++i)
            blocks.push_back(std::make_unique<char[]>(1024));
        const auto last = reinterpret_cast<std::uintptr_t>(blocks.back().get());
        QVERIFY(last >= heap.begin() && last < heap.end());
        // Freeing the top block keeps the reserve until start-up ends.
        blocks.pop_back();
        QCOMPARE(programBreak(), heap.end());

        // Another thread's heap does not take a reserve of its own.
        const std::size_t before = mallinfo2().arena;
        std::thread([] { std::free(std::malloc(1024)); }).join();
        QVERIFY(mallinfo2().arena - before < (4u << 20));

        blocks.clear();
        heap.settle();
        QVERIFY(programBreak() < heap.end() - (16u << 20));
        QVERIFY(!mappingFlags(heap.begin()).contains("hg"));
        // A second settling, as the destructor makes, changes nothing.
        const std::uintptr_t settledBreak = programBreak();
        heap.settle();
        QCOMPARE(programBreak(), settledBreak);
    }
};

QTEST_APPLESS_MAIN(StartupHeapTest)
#include "tst_startup_heap.moc"
