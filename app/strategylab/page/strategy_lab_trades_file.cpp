/*
 * Saves a run's trades by giving the shared MemoFileSaver a CSV save panel and its UTF-8 writer.
 */
#include "app/strategylab/page/strategy_lab_trades_file.h"

#include "app/shared/memo_file_saver.h"

namespace orvex {

namespace {

QCoro::Task<std::optional<QString>> chooseCsvFile(QString suggestedName)
{
    return MemoFileSaver::chooseKindWithSavePanel(
        std::move(suggestedName), QStringLiteral("CSV (*.csv)"), QStringLiteral("csv"));
}

} // namespace

QCoro::Task<std::optional<QString>> saveStrategyLabTradesCsv(QString fileName, QString csv)
{
    const MemoFileSaver saver(&chooseCsvFile, &MemoFileSaver::writeUtf8);
    // The saver is a local of this coroutine, whose frame keeps it alive until the awaited save
    // has finished.
    QCoro::Task<std::optional<QString>> saving = saver.save(std::move(fileName), std::move(csv));
    co_return co_await std::move(saving);
}

} // namespace orvex
