#include "ui/emulationp.h"

#include <QApplication>
#include <QLocale>

#include "commands/exception.h"
#include "commands/language.h"
#include "commands/print_commands.h"
#include "commands/setup_commands.h"
#include "ui/message_boxes.h"
#include "ui/prefix_combo_box.h"
#include "ui_emulationp.h"

namespace langset {

namespace {

// Pixel sizes of the design, which a form file cannot state: 13 px throughout,
// but for the address box and the cut-position box.
void ApplyPixelSizes(QWidget* form) {
    QFont f = form->font();
    f.setPixelSize(13);
    form->setFont(f);
    for (QWidget* w : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QFont wf = w->font();
        const QString& name = w->objectName();
        wf.setPixelSize(name == u"ipe" ? 16 : name == u"Edit2" ? 11 : 13);
        w->setFont(wf);
    }
}

// Shows the busy cursor while a channel works.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

std::string Text(const QString& s) { return s.toStdString(); }

}  // namespace

TForm1::TForm1(PortNames ports, const std::vector<FoundPort>& found, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::TForm1>()),
      channels_{std::move(ports), cp} {
    ui->setupUi(this);
    for (const FoundPort& port : found) ui->dk->addItem(QString::fromStdString(port.path));
    ApplyPixelSizes(this);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    move(192, 114);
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
}

TForm1::~TForm1() { CommandText_.clear(); }

template <class Handler>
void TForm1::guarded(Handler&& handler) {
    try {
        handler();
    } catch (const EPlainMessage& e) {
        messages_.plain(QString::fromStdString(e.what()));
    } catch (const std::exception& e) {
        messages_.error(QString::fromStdString(e.what()));
    } catch (...) {
        messages_.error(QStringLiteral("Unexpected error"));
    }
}

void TForm1::send(bool networkAllowed) {
    const PortSelection selection{ui->dk->currentIndex(), Text(ui->dk->currentText()), Text(ui->bd->currentText()),
                                  Text(ui->ipe->text())};
    const BusyCursor busy;
    SendCommand(channels_, selection, CommandText_, networkAllowed);
}

void TForm1::compose(CommandText text, bool networkAllowed) {
    guarded([&] {
        CommandText_ = std::move(text);
        send(networkAllowed);
    });
}

void TForm1::sendMillimetres(QLineEdit* edit, const MmRange& range,
                             CommandText (*composeBytes)(std::uint8_t, std::uint8_t)) {
    guarded([&] {
        const MmDots d = MmToDots(Text(edit->text()), Text(QLocale().decimalPoint()), range);
        if (d.accepted) {
            ui->Edit5->setText(QString::fromStdString(d.echo));
            CommandText_ = composeBytes(d.low, d.high);
        } else {
            CommandText_.clear();
            messages_.plain(QString::fromUtf8(d.message.c_str()));
        }
        send(false);
    });
}

void TForm1::Button14Click() { compose(LanguageCommand(ui->ComboBox1->currentIndex()), true); }

void TForm1::Button3Click() { close(); }

void TForm1::Button6Click() { compose(ShortTearCommand(Text(ui->bmcb->currentText()), Text(ui->bmcb->itemText(0)))); }

void TForm1::Button12Click() { compose(BiasZeroCommand(Text(ui->bzcb->currentText()), Text(ui->bzcb->itemText(0)))); }

void TForm1::Button13Click() { compose(TearIntervalCommand(ui->ttimecb->currentIndex())); }

void TForm1::Button7Click() { sendMillimetres(ui->Edit3, kReceiptLengthRange, ReceiptLengthCommand); }

void TForm1::Button8Click() { sendMillimetres(ui->Edit4, kMarkWidthRange, MarkWidthCommand); }

void TForm1::Button1Click() { sendMillimetres(ui->Edit1, kAdjustmentRange, PrintStartAdjustCommand); }

void TForm1::Button2Click() { sendMillimetres(ui->Edit2, kAdjustmentRange, CutPositionAdjustCommand); }

void TForm1::Button4Click() { compose(PrintTestCommand()); }

void TForm1::Button9Click() { compose(CutThenPrintCommand()); }

void TForm1::Button5Click() { compose(SampleReceiptCommand()); }

void TForm1::Button11Click() { compose(UserCharCommand()); }

void TForm1::Button10Click() {
    guarded([&] { send(false); });
}

}  // namespace langset
