/*
 * Holds each account's panels in memory for a sample server and fills a new account with fixed
 * example tabs. SamplePanels belongs to the backend and has a workspace seeded the first time an
 * account is looked up. A seeder makes a tab, places widgets in it and then moves it into the
 * workspace's list. Ids from newId rest on a counter in the workspace, so the order of the calls
 * that draw them decides which id each thing gets. SamplePanels also decides whether a command's
 * answer is sent, dropped or withheld.
 */
#include "sample_backend/panels_workspace.h"

#include "sample_backend/panel_alert_routes.h"
#include "sample_backend/panels_conversation_seed.h"
#include "sample_backend/panels_operations.h"
#include "sample_backend/sample_backend.h"

#include <QUuid>

namespace orvex::sample {

namespace {

// The column's id is also the metric it shows, so two columns of one metric in a table would share
// an id.
boost::json::object metricColumn(const char *id, const char *label)
{
    return {{"id", id}, {"label", label}, {"metric_id", id}};
}

boost::json::array symbolsOf(const QStringList &symbols)
{
    boost::json::array items;
    for (const QString &symbol : symbols)
        items.emplace_back(panelJsonText(symbol));
    return items;
}

boost::json::object sourcedColumn(const char *id, const char *label, const char *tool)
{
    boost::json::object column = metricColumn(id, label);
    column["source"] = {{"tool", tool}, {"path", {id}}};
    return column;
}

void seedScreen(PanelsWorkspace &workspace)
{
    boost::json::object tab = newPanelTab(workspace, QStringLiteral("Quality compounders"));
    // One filter object feeds both widgets, as JSON in the definition and as serialized text in
    // the table, so the two agree.
    const boost::json::object filters {
        {"orvex_quality_score", 70}, {"revenue_growth", 0.08}, {"sector", "Technology"}};
    placeWidget(workspace, tab,
        {{"type", "screen_definition"}, {"title", "Quality compounders"}, {"filters", filters}},
        QStringLiteral("Screen"));
    placeWidget(workspace, tab,
        {{"type", "table"}, {"title", "Matches"},
            {"rows",
                {{"kind", "screen"}, {"filters_json", boost::json::serialize(filters)},
                    {"limit", 50}}},
            {"columns",
                {metricColumn("price", "Price"),
                    metricColumn("price_change_percent", "Daily price change"),
                    metricColumn("market_cap", "Market cap"), metricColumn("pe_ratio", "P/E ratio"),
                    metricColumn("dividend_yield", "Dividend yield"),
                    metricColumn("revenue", "Revenue"),
                    sourcedColumn("short_interest_percent", "Short interest % of float",
                        "get_short_interest"),
                    sourcedColumn("institutional_ownership", "Institutional ownership",
                        "get_institutional_ownership"),
                    metricColumn("next_earnings_date", "Next earnings date"),
                    metricColumn("company_sector", "Sector")}},
            {"sorts",
                {{{"column_id", "market_cap"}, {"direction", "desc"}},
                    {{"column_id", "pe_ratio"}, {"direction", "asc"}}}}},
        QStringLiteral("Matches"));
    workspace.tabs.push_back(std::move(tab));
}

// Returns the new tab's id, which seededPanelsWorkspace makes the active one although the screen
// comes first in the list.
QString seedCompare(PanelsWorkspace &workspace)
{
    const QStringList companies {QStringLiteral("ALPN"), QStringLiteral("BLUF"),
        QStringLiteral("CDRW"), QStringLiteral("DLTA")};
    boost::json::object tab
        = newPanelTab(workspace, QStringLiteral("Compare ALPN vs BLUF vs CDRW vs DLTA"));
    placeWidget(workspace, tab,
        {{"type", "table"}, {"title", "Key metrics"},
            {"rows", {{"kind", "symbols"}, {"symbols", symbolsOf(companies)}}},
            {"columns",
                {metricColumn("price", "Price"), metricColumn("market_cap", "Market cap"),
                    metricColumn("pe_ratio", "P/E"),
                    metricColumn("revenue_growth", "Revenue growth")}}},
        QStringLiteral("Key metrics"));
    // mid(1) copies the list without ALPN, the chart's own symbol, and EMBR joins the copy: the
    // slots are BLUF, CDRW, DLTA and EMBR, while companies keeps its four for the sections below.
    placeWidget(workspace, tab,
        {{"type", "stock_chart"}, {"title", "ALPN"}, {"symbol", "ALPN"},
            {"compare_slots", symbolsOf(companies.mid(1) << QStringLiteral("EMBR"))},
            {"range", "1Y"}, {"indicators", {"volume"}}, {"width", "full"}},
        QStringLiteral("Chart"));
    // What placeWidget returns for the four sections is collected for shareRow; the two cards
    // below form a group of their own.
    QStringList sections;
    for (const QString &symbol : companies)
        sections.append(placeWidget(workspace, tab,
            {{"type", "stock_section"},
                {"title", panelJsonText(symbol + QStringLiteral(" quality"))},
                {"symbol", panelJsonText(symbol)}, {"section", "quality"}},
            symbol));
    shareRow(tab, sections);
    // CDRW's quote names no currency.
    QStringList cards;
    for (const char *symbol : {"ALPN", "CDRW"})
        cards.append(placeWidget(workspace, tab,
            {{"type", "company"}, {"symbol", symbol}, {"show_earnings", true}}, QString()));
    shareRow(tab, cards);
    // Read before the move on the next line, which takes the content out of tab.
    const QString id = QString::fromStdString(std::string(tab.at("id").as_string()));
    workspace.tabs.push_back(std::move(tab));
    return id;
}

void seedThesis(PanelsWorkspace &workspace)
{
    boost::json::object tab = newPanelTab(workspace, QStringLiteral("Thesis: ALPN"));
    placeWidget(workspace, tab,
        {{"type", "kill_criteria"}, {"title", "Kill criteria"}, {"symbol", "ALPN"},
            {"criteria",
                {{{"id", "kc-1"}, {"text", "Revenue growth falls below 10 %"},
                    {"status", "holding"}}}}},
        QStringLiteral("Kill criteria"));
    // The last three kinds have branches of their own in kindEvidence, so this tab shows evidence
    // of differing shapes for one symbol.
    for (const char *kind : {"risk_matrix", "stock_tldr", "earnings_quality", "catalyst_timeline"})
        placeWidget(workspace, tab, {{"type", kind}, {"symbol", "ALPN"}}, QString());
    workspace.tabs.push_back(std::move(tab));
}

// An Ask waiting for its first answer, and an answer board whose narrative is a saved Ask.
void seedAskWidgets(PanelsWorkspace &workspace, boost::json::object &tab)
{
    placeWidget(workspace, tab,
        {{"type", "ask"}, {"title", "Freight demand"},
            {"question", "Is freight demand turning up for EMBR?"}},
        QStringLiteral("Freight demand"));
    // The narrative and the cells' widgets sit inside the board, so their ids are drawn here by
    // hand. The order is narrative, company, chart; another draw in between would change the ids
    // that follow.
    const std::string narrativeId = panelJsonText(workspace.newId("widget"));
    boost::json::array cells;
    cells.push_back({{"title", "EMBR at a glance"}, {"source", "Sample filings"},
        {"summary", "Price, earnings date and news for the company behind the answer."},
        {"kind", "company"}, {"as_of", "2024-01-02"}, {"status", "ok"},
        {"widget",
            {{"id", panelJsonText(workspace.newId("widget"))}, {"type", "company"},
                {"symbol", "EMBR"}}}});
    // Title, summary, as_of and status are left out here though the first cell has them, so code
    // reading cells has to treat them as optional.
    cells.push_back({{"source", "Sample market data"}, {"kind", "stock_chart"},
        {"widget",
            {{"id", panelJsonText(workspace.newId("widget"))}, {"type", "stock_chart"},
                {"symbol", "EMBR"}, {"range", "1Y"}}}});
    placeWidget(workspace, tab,
        {{"type", "answer_board"}, {"title", "Freight recovery board"},
            {"narrative",
                {{"id", narrativeId}, {"type", "ask"},
                    {"question", "What does the freight recovery mean for EMBR?"}}},
            {"cells", std::move(cells)},
            {"sources",
                {{{"id", "src-1"}, {"title", "EMBR annual report"},
                    {"url", "https://investors.example.com/embr/annual"}}}}},
        QStringLiteral("Board"));
}

void seedStockSections(PanelsWorkspace &workspace)
{
    boost::json::object tab = newPanelTab(workspace, QStringLiteral("EMBR research"));
    placeWidget(workspace, tab,
        {{"type", "company"}, {"symbol", "EMBR"}, {"news_expanded", false},
            {"show_earnings", true}},
        QStringLiteral("EMBR"));
    // Only overview gets the company overview as evidence; the other four share the general form
    // and differ just in their kind, such as stock_section:dividend.
    for (const char *section : {"financials", "valuation", "dividend", "overview", "consensus"})
        placeWidget(workspace, tab,
            {{"type", "stock_section"}, {"symbol", "EMBR"}, {"section", section}}, QString());
    // Evidence of several shapes, and one whose computation fails.
    for (const char *kind : {"stock_tldr", "catalyst_timeline", "event_study", "special_situation"})
        placeWidget(workspace, tab, {{"type", kind}, {"symbol", "EMBR"}}, QString());
    // EMBR alone in a grid of two tiles: one to spare (two companies would make a compare).
    placeWidget(workspace, tab,
        {{"type", "metric_grid"}, {"title", "Snapshot"}, {"symbols", {"EMBR"}},
            {"metrics", {"price", "pe_ratio", "dividend_yield", "roic"}}, {"columns", 2},
            {"rows", 1}},
        QStringLiteral("Snapshot"));
    seedAskWidgets(workspace, tab);
    // A kind a newer server may send: drawn as a placeholder that offers Remove.
    placeWidget(workspace, tab,
        {{"type", "sentiment_gauge"}, {"title", "Sentiment gauge"}, {"symbol", "EMBR"}},
        QStringLiteral("Sentiment gauge"));
    workspace.tabs.push_back(std::move(tab));
}

void seedArchived(PanelsWorkspace &workspace)
{
    boost::json::object tab = newPanelTab(workspace, QStringLiteral("Old ideas"));
    placeWidget(workspace, tab,
        {{"type", "ask"}, {"title", "Freight demand"},
            {"question", "Is freight demand turning up?"}},
        QString());
    // The flag belongs to the document inside the tab, not to the tab itself, and has to be set
    // before the tab is moved away.
    tab["document"].as_object()["archived"] = true;
    workspace.tabs.push_back(std::move(tab));
}

} // namespace

std::string panelJsonText(const QString &text)
{
    return text.toStdString();
}

QString panelTextAt(const boost::json::object &json, std::string_view key)
{
    // if_contains gives null for a missing key where at() would throw. A missing key, a JSON null
    // and a number all end as an empty text, which callers cannot tell from a stored "".
    const boost::json::value *found = json.if_contains(key);
    return found && found->is_string() ? QString::fromStdString(std::string(found->get_string()))
                                       : QString();
}

QString PanelsWorkspace::newId(const char *kind)
{
    static const QUuid space(QStringLiteral("{5b0f6d1e-3c8a-4f27-9d61-0a4e2b7c9f13}"));
    // The id is a version 5 UUID, a hash of the fixed namespace and a name such as u1/widget/7.
    // All kinds share the counter, so a name does not repeat within an account; changing the
    // namespace or the form of the name changes every id.
    const QString name = userId + u'/' + QLatin1String(kind) + u'/' + QString::number(nextNumber++);
    return QUuid::createUuidV5(space, name).toString(QUuid::WithoutBraces);
}

// Gives null for an unknown id. The pointer leads into the tabs array itself, so edits through it
// change the workspace, and it must not be kept across anything that adds, removes or replaces
// tabs.
boost::json::object *PanelsWorkspace::tab(const QString &id)
{
    const std::string wanted = panelJsonText(id);
    for (boost::json::value &tab : tabs)
        if (tab.as_object().at("id").as_string() == wanted)
            return &tab.as_object();
    return nullptr;
}

boost::json::object PanelsWorkspace::state() const
{
    // The tabs are copied into the answer, so later changes do not reach it. Without an active tab
    // the id is a JSON null, not an empty string.
    return {{"revision", revision},
        {"active_tab_id",
            activeTabId.isEmpty() ? boost::json::value()
                                  : boost::json::value(panelJsonText(activeTabId))},
        {"tabs", tabs}};
}

void PanelsWorkspace::touch(boost::json::object &tab) const
{
    // Raises the tab's own revision, not the workspace's. The tab must already hold a number here:
    // operator[] would insert a null for a missing key, and to_number throws on that.
    tab["revision"] = tab["revision"].to_number<qint64>() + 1;
    // A fixed time keeps the answers the same on every run.
    tab["updated_at"] = "2024-01-02T15:00:00Z";
}

PanelsWorkspace seededPanelsWorkspace(const QString &userId)
{
    PanelsWorkspace workspace;
    // Set before any seeding because newId hashes the account into the id; without it, two
    // accounts would get the same ids.
    workspace.userId = userId;
    seedScreen(workspace);
    workspace.activeTabId = seedCompare(workspace);
    seedThesis(workspace);
    seedStockSections(workspace);
    seedArchived(workspace);
    seedPanelAlerts(workspace);
    seedPanelConversations(workspace);
    return workspace;
}

SamplePanels::SamplePanels(QObject *parent) : QObject(parent), _workspaces(seededPanelsWorkspace)
{
}

SamplePanels &SamplePanels::of(SampleBackend &backend)
{
    // The instance is a direct child of the backend: made on the first call, found again on later
    // ones and deleted with its parent. Each backend thus has panels of its own.
    if (auto *panels = backend.findChild<SamplePanels *>(QString(), Qt::FindDirectChildrenOnly))
        return *panels;
    return *new SamplePanels(&backend);
}

void SamplePanels::changeElsewhere(const QString &userId)
{
    // Only the number moves and the tabs stay as they are. An account not looked up before is
    // seeded first.
    ++workspace(userId).revision;
}

// Each call uses up one pending fate, so ask once per command. Drops come before withheld answers:
// with one of each set, three calls give Drop, Withhold and Send.
SamplePanels::AnswerFate SamplePanels::takeAnswerFate()
{
    if (_droppedAnswers > 0) {
        --_droppedAnswers;
        return AnswerFate::Drop;
    }
    if (_withheldAnswers > 0) {
        --_withheldAnswers;
        return AnswerFate::Withhold;
    }
    return AnswerFate::Send;
}

} // namespace orvex::sample
