/*
 * Creates, reads, replaces and deletes a user's own checklists under /lists. The routes for one
 * list find it in the shared store by user and by the id in the path, then read or change the
 * stored entry in place. A new list starts with a title and no questions; questions arrive through
 * a later PUT. That PUT can be made to fail once after a creation, so a client meets a list that
 * exists but was not filled.
 */
#include "sample_backend/checklist_store.h"
#include "sample_backend/sample_backend.h"

#include <QRegularExpression>

namespace orvex::sample {

namespace {

using boost::json::array;
using boost::json::object;

QString listTextField(const boost::json::value *value)
{
    return value && value->is_string() ? QString::fromStdString(std::string(value->get_string()))
                                       : QString();
}

HttpResponse listInvalid(const QString &sentence)
{
    return HttpResponse::error(422, sentence, QStringLiteral("invalid_request"));
}

// The server's own checks of a saved list, worded as the client words them.
std::optional<HttpResponse> checklistListRefusal(const QString &title, const array *questions)
{
    // The length is counted in code points, so a character that takes two UTF-16 units counts
    // once.
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty() || trimmed.toUcs4().size() > 200)
        return listInvalid(QStringLiteral("Give your list a name."));
    // Creation passes null here and has just its title checked.
    if (!questions)
        return std::nullopt;
    if (questions->size() > 50)
        return listInvalid(QStringLiteral("A list can contain up to 50 questions."));
    static const QRegularExpression group(QStringLiteral("\\{([^}]*)\\}"));
    for (std::size_t i = 0; i < questions->size(); ++i) {
        const auto *question = (*questions)[i].if_object();
        QString text = question ? listTextField(question->if_contains("text")) : QString();
        bool known = true;
        // Closed pairs of braces are checked by name: in "Is {TICKER} near {PRICE}?" PRICE is
        // unknown and the question is refused. Once the known placeholders are removed, a stray
        // brace, as in "{TICKER", is caught below.
        for (auto it = group.globalMatch(text); it.hasNext();) {
            const QString name = it.next().captured(1);
            known = known && (name == u"TICKER" || name == u"COMPANY");
        }
        text.remove(QStringLiteral("{TICKER}")).remove(QStringLiteral("{COMPANY}"));
        if (!known || text.contains(u'{') || text.contains(u'}'))
            return listInvalid(
                QStringLiteral("Question %1 supports only {TICKER} and {COMPANY} placeholders.")
                    .arg(i + 1));
    }
    return std::nullopt;
}

// Gives a pointer into the user's stored lists, so changes made through it last. Adding or
// removing a list can invalidate it.
SampleChecklistList *findChecklistList(SampleChecklists &store, const QString &userId, const QString &id)
{
    for (SampleChecklistList &list : store.lists(userId)) {
        if (list.id == id)
            return &list;
    }
    return nullptr;
}

HttpResponse noSuchList()
{
    return HttpResponse::error(
        404, QStringLiteral("No such checklist."), QStringLiteral("not_found"));
}

} // namespace

void installChecklistListRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    SampleChecklists *store = &SampleChecklists::of(backend);
    const QString lists = QStringLiteral("/lists");
    const QString oneList = QStringLiteral("/lists/{list}");

    checklistRoute(
        backend, Method::Post, lists, [store](const HttpRequest &request, const QString &userId) {
            const auto body = request.jsonBody();
            const auto *fields = body ? body->if_object() : nullptr;
            const QString title
                = fields ? listTextField(fields->if_contains("title")).trimmed() : QString();
            if (auto refusal = checklistListRefusal(title, nullptr))
                return *refusal;
            store->lists(userId).append(
                SampleChecklistList {store->nextId(), title, array {}, store->now()});
            // Arms the failure again on each creation while the fault is set.
            store->faults().updateFailsOnce = store->faults().updateFailsAfterCreate;
            return HttpResponse::json(store->listJson(store->lists(userId).last()));
        });
    checklistRoute(
        backend, Method::Get, oneList, [store](const HttpRequest &request, const QString &userId) {
            const SampleChecklistList *list
                = findChecklistList(*store, userId, request.params.value(QStringLiteral("list")));
            return list ? HttpResponse::json(store->listJson(*list)) : noSuchList();
        });
    checklistRoute(
        backend, Method::Put, oneList, [store](const HttpRequest &request, const QString &userId) {
            SampleChecklistList *list
                = findChecklistList(*store, userId, request.params.value(QStringLiteral("list")));
            if (!list)
                return noSuchList();
            // The exchange clears the flag as it reads it, so the first PUT to an existing list
            // gets the 500 and a repeat goes through. An unknown list is answered earlier and
            // leaves the flag set.
            if (std::exchange(store->faults().updateFailsOnce, false))
                return HttpResponse::error(500,
                    QStringLiteral("The checklist service is busy. Try again shortly."),
                    QStringLiteral("busy"));
            const auto body = request.jsonBody();
            const auto *fields = body ? body->if_object() : nullptr;
            const QString title = fields ? listTextField(fields->if_contains("title")) : QString();
            const auto *document = fields ? fields->if_contains("document_json") : nullptr;
            const auto *questions = document && document->is_object()
                ? document->as_object().if_contains("questions")
                : nullptr;
            // A named object, so that the reference below stays valid to the end of the handler. A
            // body without a questions array counts as having none, which empties the stored list.
            const array noQuestions;
            const array &given
                = questions && questions->is_array() ? questions->as_array() : noQuestions;
            // Checked before the first assignment, so a refused update leaves the list as it was.
            if (auto refusal = checklistListRefusal(title, &given))
                return *refusal;
            list->title = title.trimmed();
            list->questions = given;
            list->updatedAt = store->now();
            return HttpResponse::json(store->listJson(*list));
        });
    checklistRoute(backend, Method::Delete, oneList,
        [store](const HttpRequest &request, const QString &userId) {
            const QString id = request.params.value(QStringLiteral("list"));
            // The number of removed entries tells an unknown id from a deletion, so a second
            // DELETE answers 404.
            if (store->lists(userId).removeIf([&](const auto &list) { return list.id == id; }) == 0)
                return noSuchList();
            return HttpResponse::noContent();
        });
}

} // namespace orvex::sample
