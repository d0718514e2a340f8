#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvex::sample {

class SampleBackend;

// The research assistant's conversations of each account, and the faults tests and the demo
// put on them.
class SampleCompass : public QObject {
    Q_OBJECT
public:
    enum class Fault {
        none,
        // The next answer's connection drops after a few tokens.
        cut,
        // The next answer signs its account out after a few tokens and streams on.
        accountChange,
    };

    static SampleCompass &of(SampleBackend &backend);

    void failNextAnswer(Fault fault) { _fault = fault; }
    Fault takeFault() { return std::exchange(_fault, Fault::none); }
    // While set, reading the list of sessions fails with a 500.
    void setListFails(bool fails) { _listFails = fails; }
    bool listFails() const { return _listFails; }

private:
    explicit SampleCompass(QObject *parent);

    Fault _fault = Fault::none;
    bool _listFails = false;
};

// "cut", "account-change" and "list", joined with ","; false for any other word.
bool applyCompassFaults(SampleCompass &compass, const QString &faults);

// Chat sessions under "/api/v1/chat/sessions": create, list, read, delete, e-mail, and each
// question answered as an Ask stream; a question off the subject is refused with 422 off_topic.
void installCompassRoutes(SampleBackend &backend);

} // namespace orvex::sample
