#pragma once
// The one window: connection controls, the language command, and the hidden
// service panel. Its handlers compose with the commands module and end in
// SendCommand; every failure is shown, none crosses Qt's event loop.
#include <QWidget>
#include <functional>
#include <memory>

#include "channels/comport.h"
#include "channels/port_discovery.h"
#include "channels/send_command.h"
#include "commands/command_text.h"
#include "commands/mm_to_dots.h"

class QLineEdit;

namespace Ui {
class TForm1;
}

namespace langset {

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Where the window's messages go; tests replace the dialogs with recorders.
    struct MessageSink {
        std::function<void(const QString&)> plain;  // the plain message dialog
        std::function<void(const QString&)> error;  // the default error box
    };

    // found: devices listed after the nine fixed port items, each sent to by path.
    explicit TForm1(PortNames ports = PortNames::Default(), const std::vector<FoundPort>& found = DiscoverPorts(),
                    QWidget* parent = nullptr);
    ~TForm1() override;

    void setMessageSink(MessageSink sink) { messages_ = std::move(sink); }
    const CommandText& commandText() const { return CommandText_; }
    Channels& channels() { return channels_; }

public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button10Click();
    void Button11Click();
    void Button12Click();
    void Button13Click();
    void Button14Click();

private:
    template <class Handler>
    void guarded(Handler&& handler);
    void send(bool networkAllowed);
    void sendMillimetres(QLineEdit* edit, const MmRange& range, CommandText (*compose)(std::uint8_t, std::uint8_t));
    void compose(CommandText text, bool networkAllowed = false);

    std::unique_ptr<Ui::TForm1> ui;
    TComPort cp;
    Channels channels_;
    CommandText CommandText_;
    MessageSink messages_;
};

}  // namespace langset
