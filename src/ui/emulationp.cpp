/*
 * Builds the Qt window from its generated form and turns button clicks into calls on the form
 * logic. A click goes through run, which takes a snapshot of the controls with read, calls the
 * chosen FormLogic method under a busy cursor and hands the Outcome to present. That fills Edit5
 * and passes the messages to the sink. The constructor depends on its order: base font, setupUi,
 * found ports and pixel sizes, and the native window before ShowCaptionOnly.
 */
#include "ui/emulationp.h"

#include <QApplication>
#include <QLocale>

#include "ui/message_boxes.h"
#include "ui/title_bar.h"
#include "ui/prefix_combo_box.h"
#include "ui_emulationp.h"

namespace langset {

namespace {

// Pixel sizes of the design: the form's "pixelSize" (13), or a control's own
// (the address box, the cut-position box). Qt's form font has point sizes only.
void ApplyPixelSizes(QWidget* form) {
    // The property comes from the form's design, so this has to run after setupUi.
    const int formSize = form->property("pixelSize").toInt();
    QFont f = form->font();
    f.setPixelSize(formSize);
    form->setFont(f);
    // Only direct children are visited; a widget deeper down, such as a list's line edit, follows
    // its parent's font.
    for (QWidget* w : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QFont wf = w->font();
        const QVariant own = w->property("pixelSize");
        wf.setPixelSize(own.isValid() ? own.toInt() : formSize);
        w->setFont(wf);
    }
}

// Shows the busy cursor while a channel works.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    // Restoring in the destructor puts the cursor back even when the form logic throws.
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

std::string Text(const QString& s) { return s.toStdString(); }

}  // namespace

// found goes to logic_ without std::move, because the body still reads it to fill dk.
TForm1::TForm1(PortNames ports, std::vector<FoundPort> found, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::TForm1>()),
      logic_(std::move(ports), found) {
    // The window font first, so that the controls lay their texts out once, in it.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    setFont(font);
    ui->setupUi(this);
    // DestinationOf subtracts kFirstFoundItem from the index, so found[0] has to land at 9: these
    // are appended after the fixed items that setupUi adds, in the vector's order.
    for (const FoundPort& port : found) ui->dk->addItem(QString::fromStdString(port.path));
    ApplyPixelSizes(this);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    move(192, 114);
    // These are the default dialogs; setMessageSink can replace both later, since present looks
    // the functions up at each message.
    messages_.plain = [this](const QString& t) { ShowPlainMessage(this, t); };
    messages_.error = [this](const QString& t) { ShowErrorBox(this, t); };

    const std::pair<QPushButton*, void (TForm1::*)()> handlers[] = {
        {ui->Button1, &TForm1::Button1Click},   {ui->Button2, &TForm1::Button2Click},
        {ui->Button3, &TForm1::Button3Click},   {ui->Button4, &TForm1::Button4Click},
        {ui->Button5, &TForm1::Button5Click},   {ui->Button6, &TForm1::Button6Click},
        {ui->Button7, &TForm1::Button7Click},   {ui->Button8, &TForm1::Button8Click},
        {ui->Button9, &TForm1::Button9Click},   {ui->Button10, &TForm1::Button10Click},
        {ui->Button11, &TForm1::Button11Click}, {ui->Button12, &TForm1::Button12Click},
        {ui->Button13, &TForm1::Button13Click}, {ui->Button14, &TForm1::Button14Click},
    };
    for (const auto& [button, handler] : handlers) connect(button, &QPushButton::clicked, this, handler);
    // Show each list's text from its start, as it opens.
    for (auto* box : findChildren<PrefixComboBox*>()) box->lineEdit()->setCursorPosition(0);
    ui->dk->setFocus();
    // The native window now, so that the window manager reads the caption-only
    // decorations before the window is first mapped.
    winId();
    ShowCaptionOnly(this);
}

TForm1::~TForm1() = default;

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ShowCaptionOnly(this);  // again, should Qt have written its own hints on showing
}

// Each name ReadControls asks for has to be the object name of a child: a list for the index and
// first-item readers, a list or a line edit for the text reader.
FormValues TForm1::read() const {
    auto widget = [this](const char* name) { return findChild<QWidget*>(QString::fromLatin1(name)); };
    auto box = [&](const char* name) { return qobject_cast<QComboBox*>(widget(name)); };
    const ControlReader reader{
        [&](const char* name) {
            if (auto* list = box(name)) return Text(list->currentText());
            return Text(qobject_cast<QLineEdit*>(widget(name))->text());
        },
        [&](const char* name) { return box(name)->currentIndex(); },
        [&](const char* name) { return Text(box(name)->itemText(0)); },
    };
    return ReadControls(reader, Text(QLocale().decimalPoint()));
}

// The values are read once, before the handler starts. The inner block ends before present, so
// that a message dialog appears with the normal cursor.
void TForm1::run(Outcome (FormLogic::*handler)(const FormValues&)) {
    const FormValues values = read();
    Outcome outcome;
    {
        const BusyCursor busy;
        outcome = (logic_.*handler)(values);
    }
    present(outcome);
}

// The echo is written first because the default dialogs block until they are answered; Edit5
// already shows the new text behind them.
void TForm1::present(const Outcome& outcome) {
    if (outcome.echo) ui->Edit5->setText(QString::fromStdString(*outcome.echo));
    for (const Message& m : outcome.messages) {
        const QString text = QString::fromStdString(m.text);
        if (m.kind == MessageKind::Plain)
            messages_.plain(text);
        else
            messages_.error(text);
    }
}

void TForm1::Button14Click() { run(&FormLogic::Button14Click); }
// The one button that bypasses run: it closes the window without reading the controls.
void TForm1::Button3Click() { close(); }
void TForm1::Button6Click() { run(&FormLogic::Button6Click); }
void TForm1::Button12Click() { run(&FormLogic::Button12Click); }
void TForm1::Button13Click() { run(&FormLogic::Button13Click); }
void TForm1::Button7Click() { run(&FormLogic::Button7Click); }
void TForm1::Button8Click() { run(&FormLogic::Button8Click); }
void TForm1::Button1Click() { run(&FormLogic::Button1Click); }
void TForm1::Button2Click() { run(&FormLogic::Button2Click); }
void TForm1::Button4Click() { run(&FormLogic::Button4Click); }
void TForm1::Button9Click() { run(&FormLogic::Button9Click); }
void TForm1::Button5Click() { run(&FormLogic::Button5Click); }
void TForm1::Button11Click() { run(&FormLogic::Button11Click); }
void TForm1::Button10Click() { run(&FormLogic::Button10Click); }

}  // namespace langset
