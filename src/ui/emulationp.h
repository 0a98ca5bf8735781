#pragma once
// The one window: connection controls, the language command, and the hidden
// service panel. A thin view over the form logic: each handler reads the
// controls, lets the form logic decide and send, and shows what it says.
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "channels/port_names.h"
#include "discovery/found_port.h"
#include "form/form_logic.h"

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
        std::function<void(const QString&)> error;  // the default error box, full stop added
    };

    // found: devices listed after the nine fixed port items, each sent to by path.
    explicit TForm1(PortNames ports = PortNames::Default(), std::vector<FoundPort> found = {},
                    QWidget* parent = nullptr);
    ~TForm1() override;

    void setMessageSink(MessageSink sink) { messages_ = std::move(sink); }
    FormLogic& logic() { return logic_; }
    const CommandText& commandText() const { return logic_.commandText(); }
    Channels& channels() { return logic_.channels(); }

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

protected:
    void showEvent(QShowEvent* event) override;

private:
    FormValues read() const;
    void run(Outcome (FormLogic::*handler)(const FormValues&));
    void present(const Outcome& outcome);

    std::unique_ptr<Ui::TForm1> ui;
    FormLogic logic_;
    MessageSink messages_;
};

}  // namespace langset
