#include "ui/emulationp.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "channels/serial_line.h"
#include "commands/language.h"
#include "commands/print_commands.h"
#include "support/found.h"
#include "support/devices.h"
#include "ui_win32/design_table.h"
#include "support/hex.h"
#include "ui/message_boxes.h"
#include "ui/prefix_combo_box.h"
#include "ui/translations.h"

using namespace langset;
using namespace langset::test;

namespace {

// A window whose ports are stand-ins and whose dialogs are recorded.
struct Fixture {
    // Declared first, so that it exists before the paths below are formed from it and is destroyed
    // after the members that use them.
    TempDir dir;
    Pty com1;
    FifoReader lpt1{dir / "lp0"};
    QStringList plain, errors;
    std::unique_ptr<TForm1> form;

    // Devices "found" on the machine: stand-ins only.
    Pty usbSerial;
    FifoReader usbPrinter{dir / "usb-lp0"};
    std::vector<FoundPort> found() const {
        return {test::Found(usbSerial.path(), "serial"), test::Found(usbPrinter.path(), "printer")};
    }

    // The members are all initialised before this body runs, so found() can already give the paths
    // of usbSerial and usbPrinter although they are declared after form.
    Fixture() {
        QLocale::setDefault(QLocale::c());  // the user's locale gives the decimal separator
        PortNames ports;
        ports.Set("COM1", com1.path());
        ports.Set("LPT1", lpt1.path());
        ports.Set("COM2", dir / "ttyS1");  // a port no device has
        form = std::make_unique<TForm1>(std::move(ports), found());
        // Messages come after the channel is done: the busy cursor is gone by then.
        form->setMessageSink({[this](const QString& t) {
                                  // The text is recorded before the check. A failing QVERIFY
                                  // leaves only this lambda: the test is marked as failed, but the
                                  // click that led here runs on.
                                  plain << t;
                                  QVERIFY(!QApplication::overrideCursor());
                              },
                              [this](const QString& t) {
                                  errors << t;
                                  QVERIFY(!QApplication::overrideCursor());
                              }});
        form->channels().network.closeWaitMs = 100;
        form->show();
        QApplication::setActiveWindow(form.get());
    }
    template <class T>
    T* get(const char* name) const {
        // A missing name and a widget of another type both give null. qFatal then ends the whole
        // run, so callers use the result without a check.
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    void click(const char* button) { QTest::mouseClick(get<QPushButton>(button), Qt::LeftButton); }
    // Types into a drop-down list's text as a user would, at its end.
    void type(const char* combo, const QString& keys) {
        // The keys are added to the text already there, so a test that wants a fresh entry calls
        // clearText first.
        QLineEdit* edit = get<QComboBox>(combo)->lineEdit();
        edit->setFocus();
        QTest::keyClicks(edit, keys);
    }
    void clearText(const char* combo) {
        // Deletes by key rather than by setting an empty text, so the box handles it as a user's
        // deletion, which also drops its selected item.
        QLineEdit* edit = get<QComboBox>(combo)->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
    }
    // Reads the master side of the terminal whose other side the window opens as COM1.
    std::string com1Bytes(std::size_t want) { return ReadFor(com1.master(), want); }
};

// Lets QCOMPARE print both sides as readable hex when bytes differ.
QString Hexq(const std::string& bytes) { return QString::fromStdString(Hex(bytes)); }

}  // namespace

// Qt Test runs the private slots as separate tests, in the order of their declaration. They build
// their own windows where they need one, so a selection or a last command does not carry over from
// one test to the next.
class EmulationpTest : public QObject {
    Q_OBJECT

private slots:
    // The Win32 window is built from a table generated from the same form: every
    // control of the Qt window is in it, with the same values.
    void theWin32DesignTableHoldsEveryControlWithItsValues() {
        Fixture f;
        QCOMPARE(QString::fromUtf8(design::kTitle), f.form->windowTitle());
        QCOMPARE(QPoint(design::kLeft, design::kTop), f.form->pos());
        QCOMPARE(QSize(design::kClientWidth, design::kClientHeight), f.form->size());
        QCOMPARE(QString::fromUtf8(design::kFontFamily), f.form->font().family());
        QCOMPARE(design::kFontPixelSize, f.form->font().pixelSize());
        QStringList inTable;
        for (const design::Control& c : design::kControls) {
            const QString name = QString::fromUtf8(c.name);
            inTable << name;
            // A name in the table that the window lacks ends the run here. The opposite case, a
            // control missing from the table, is caught by the comparison of sorted names further
            // down.
            QWidget* w = f.get<QWidget>(c.name);
            QCOMPARE(QRect(c.x, c.y, c.width, c.height), w->geometry());
            QCOMPARE(QString::fromUtf8(c.family), w->font().family());
            QCOMPARE(c.bold, w->font().bold());
            QCOMPARE(c.pixelSize, w->font().pixelSize());
            // Asks whether the control would show if the form did, which separates the hidden
            // service controls from the others whatever the form's own state.
            QCOMPARE(c.visible, w->isVisibleTo(f.form.get()));
            // Qt draws text in a palette role that depends on the kind of widget. Labels use
            // WindowText, so the cases below change the role for the other kinds.
            QPalette::ColorRole role = QPalette::WindowText;
            switch (c.kind) {
                case design::Kind::Label:
                    QCOMPARE(QString::fromUtf8(c.text), qobject_cast<QLabel*>(w)->text());
                    break;
                case design::Kind::Button:
                    QCOMPARE(QString::fromUtf8(c.text), qobject_cast<QPushButton*>(w)->text());
                    role = QPalette::ButtonText;
                    break;
                case design::Kind::Edit:
                    QCOMPARE(QString::fromUtf8(c.text), qobject_cast<QLineEdit*>(w)->text());
                    role = QPalette::Text;
                    break;
                case design::Kind::ComboBox: {
                    auto* box = qobject_cast<QComboBox*>(w);
                    QVERIFY2(box && box->isEditable(), c.name);
                    QVERIFY(box->count() >= c.itemCount);  // dk lists the devices found after its own items
                    for (int i = 0; i < c.itemCount; ++i) QCOMPARE(QString::fromUtf8(c.items[i]), box->itemText(i));
                    QCOMPARE(c.currentIndex, box->currentIndex());
                    QCOMPARE(c.maxVisibleItems, box->maxVisibleItems());
                    role = QPalette::Text;
                    break;
                }
            }
            const QColor colour = w->palette().color(role);
            // A negative colour in the table means that the design sets none, and the control must
            // then have the application's default for its class. Other values are read as
            // 0xRRGGBB, so 0x0000FF is pure blue.
            if (c.textColour >= 0)
                QCOMPARE(QColor(QRgb(c.textColour)), colour);
            else
                QCOMPARE(colour, QApplication::palette(w).color(role));
        }
        QStringList onForm;
        // Only direct children count: the line edit inside a drop-down list is a child of the list
        // and has no entry in the table. Both lists are sorted because their orders need not
        // agree.
        for (QWidget* w : f.form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) onForm << w->objectName();
        inTable.sort();
        onForm.sort();
        QCOMPARE(inTable, onForm);
        // The tab order: the focus chain from dk meets the table's controls in its order.
        std::vector<const design::Control*> ordered;
        // A negative tab order keeps a control out of this comparison.
        for (const design::Control& c : design::kControls)
            if (c.tabOrder >= 0) ordered.push_back(&c);
        std::sort(ordered.begin(), ordered.end(), [](auto* a, auto* b) { return a->tabOrder < b->tabOrder; });
        QStringList chain;
        QWidget* w = f.get<QWidget>("dk");
        // The focus chain is a ring that also passes through inner widgets, such as the editors of
        // the drop-down lists, so the walk keeps direct children of the form named in the table
        // and takes each name once. The limit of 200 steps ends it if a control is never met. As
        // it starts at dk, the comparison holds only if dk has the lowest tab order in the table.
        for (std::size_t i = 0; i < 200 && chain.size() < static_cast<qsizetype>(ordered.size()); ++i) {
            if (w->parentWidget() == f.form.get() && inTable.contains(w->objectName()) &&
                !chain.contains(w->objectName()))
                chain << w->objectName();
            w = w->nextInFocusChain();
        }
        QStringList expected;
        for (const design::Control* c : ordered) expected << QString::fromUtf8(c->name);
        QCOMPARE(chain, expected);
    }

    // Every caption, item and text of the design is shown whole in its control,
    // at the design's size and font.
    void everyTextFitsItsControl() {
        Fixture f;
        // Collects all the texts that do not fit, so that one failure reports the whole list with
        // widths in pixels.
        QStringList cut;
        for (const design::Control& c : design::kControls) {
            QWidget* w = f.get<QWidget>(c.name);
            // Measures with the control's own font, since fonts and sizes differ between controls.
            const QFontMetrics m(w->font());
            auto check = [&](const QString& text, int room) {
                if (m.horizontalAdvance(text) > room)
                    cut << QStringLiteral("%1 '%2': %3 > %4 px")
                               .arg(QString::fromUtf8(c.name), text)
                               .arg(m.horizontalAdvance(text))
                               .arg(room);
            };
            if (auto* label = qobject_cast<QLabel*>(w)) {
                check(label->text(), label->contentsRect().width());
            } else if (auto* button = qobject_cast<QPushButton*>(w)) {
                // The style decides how much of a button is left for its caption, so it is asked
                // for the contents rectangle instead of using the button's full width.
                QStyleOptionButton o;
                o.initFrom(button);
                o.text = button->text();
                check(button->text(), button->style()->subElementRect(QStyle::SE_PushButtonContents, &o, button).width());
            } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                QStyleOptionFrame o;
                o.initFrom(edit);
                o.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, edit) : 0;
                const QRect r = edit->style()->subElementRect(QStyle::SE_LineEditContents, &o, edit);
                const QMargins margins = edit->textMargins();
                check(edit->text(), r.width() - margins.left() - margins.right() - 4);  // QLineEdit's own 2 px a side
            } else if (auto* box = qobject_cast<QComboBox*>(w)) {
                // The edit field is what remains beside the arrow, again as the style lays it out.
                // The 4 px taken off below are the same inner margin as for a line edit.
                QStyleOptionComboBox o;
                o.initFrom(box);
                o.editable = box->isEditable();
                o.frame = box->hasFrame();
                const int room =
                    box->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, box).width() - 4;
                // Stops at the table's own items. The entries after them are device paths, whose
                // length depends on the machine.
                for (int i = 0; i < c.itemCount; ++i) check(box->itemText(i), room);
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    void opensWithTheDesignValues() {
        Fixture f;
        QCOMPARE(f.form->windowTitle(), QStringLiteral("80mm Thermal Printer's Language set program V1.0"));
        QCOMPARE(f.form->objectName(), QStringLiteral("Form1"));
        QCOMPARE(f.form->pos(), QPoint(192, 114));
        // The values are written out here and not taken from the design table, which is generated
        // from the same form and would repeat a mistake made there.
        const struct {
            const char* name;
            QRect geometry;
            const char* text;
            bool bold;
            // A null text, as for ipe, means that the text is not compared in the loop; the
            // address is matched against a pattern afterwards.
            int pixels;
        } visible[] = {
            {"Label3", {32, 8, 87, 16}, "Select Port\uFF1A", true, 13},
            {"Label4", {184, 8, 123, 16}, "Select Baud rate\uFF1A", true, 13},
            {"Label8", {336, 8, 71, 16}, "IP Address:", true, 13},
            {"dk", {32, 32, 129, 24}, "COM1", false, 13},
            {"bd", {184, 32, 129, 24}, "19200", false, 13},
            {"ipe", {336, 32, 129, 26}, nullptr, false, 16},
            {"Button14", {32, 68, 281, 33}, "Set Printer's Language", true, 13},
            {"ComboBox1", {336, 72, 129, 24}, "Chinese GB18030", false, 13},
            {"Button3", {32, 112, 281, 33}, "Close", true, 13},
        };
        for (const auto& v : visible) {
            QWidget* w = f.get<QWidget>(v.name);
            // isVisible needs the form itself to be on screen, which the fixture has seen to.
            QVERIFY2(w->isVisible(), v.name);
            QCOMPARE(w->geometry(), v.geometry);
            QCOMPARE(w->font().bold(), v.bold);
            QCOMPARE(w->font().pixelSize(), v.pixels);
            QCOMPARE(w->font().family(), QStringLiteral("Arial"));
            QString text;
            if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
            if (auto* b = qobject_cast<QPushButton*>(w)) text = b->text();
            if (auto* c = qobject_cast<QComboBox*>(w)) text = c->currentText();
            if (v.text) QCOMPARE(text, QString::fromUtf8(v.text));
        }
        // The factory address: a dotted quad (never contacted by any test).
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(f.get<QLineEdit>("ipe")->text())
                    .hasMatch());
        const QColor blue(0, 0, 255);
        QCOMPARE(f.get<QLineEdit>("ipe")->palette().color(QPalette::Text), blue);
        QCOMPARE(f.get<QComboBox>("ComboBox1")->palette().color(QPalette::Text), blue);
        QCOMPARE(f.get<QPushButton>("Button3")->palette().color(QPalette::ButtonText), blue);

        // The positions in dk matter to the later tests, which select by index: 0 is LPT1, 2 is
        // COM1, 3 is COM2, 8 is Ethernet, and 9 and 10 are the serial and the printer device
        // found.
        const struct {
            const char* name;
            QStringList items;
            int selected;
        } lists[] = {
            {"dk",
             {"LPT1", "LPT2", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "Ethernet",
              QString::fromStdString(f.usbSerial.path()), QString::fromStdString(f.usbPrinter.path())},
             2},
            {"bd", {"2400", "4800", "9600", "19200", "38400", "115200"}, 3},
            {"ComboBox1", {"Chinese GB18030", "Taiwanese Big5"}, 0},
            {"bmcb", {"OFF Short tear function", "ON Short tear function"}, 0},
            {"bzcb", {"ON Bias zero", "OFF Bias zero"}, 0},
            {"ttimecb", {"0.5s", "1s", "1.5s", "2s", "2.5s", "3s"}, 1},
        };
        for (const auto& l : lists) {
            auto* box = f.get<QComboBox>(l.name);
            QStringList items;
            for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
            // Compares whole lists, so an extra item, a missing one or a changed order fails as
            // well as a wrong text.
            QCOMPARE(items, l.items);
            QCOMPARE(box->currentIndex(), l.selected);
            QVERIFY(box->isEditable());
            QCOMPARE(box->maxVisibleItems(), 20);
            // The row height is asked for while the list is open, and the list is closed again
            // before the next box is tried.
            box->showPopup();
            QCOMPARE(box->view()->sizeHintForRow(0), 16);
            box->hidePopup();
        }
    }

    void servicePanelExistsHidden() {
        Fixture f;
        // The texts are compared exactly, trailing and double spaces included: Button6, for
        // example, ends in two spaces.
        const struct {
            const char* name;
            QRect geometry;
            const char* text;
        } hidden[] = {
            {"Button6", {32, 64, 289, 31}, "ON/OFF Short tear function  "},
            {"bmcb", {336, 69, 201, 24}, "OFF Short tear function"},
            {"Button13", {32, 106, 281, 33}, "Short tear time interval "},
            {"ttimecb", {336, 112, 201, 24}, "1s"},
            {"Button12", {32, 149, 289, 31}, "ON/OFF Bias zero"},
            {"bzcb", {336, 152, 201, 24}, "ON Bias zero"},
            {"Button7", {32, 161, 289, 31}, "Set receipt's max. length with  black mark"},
            {"Edit3", {336, 166, 73, 24}, "300"},
            {"Button8", {32, 354, 289, 31}, "Set black mark's max. width "},
            {"Edit4", {336, 151, 73, 24}, "10"},
            {"Button1", {32, 188, 289, 31}, "FEED paper after black mark is found"},
            {"Edit1", {336, 192, 73, 24}, "0"},
            {"Label1", {416, 197, 39, 13}, "mm"},
            {"Button2", {32, 229, 345, 31}, "切纸位置在检测到黑标后前进"},
            {"Edit2", {384, 233, 73, 22}, "0"},
            {"Label2", {464, 238, 39, 13}, "mm"},
            {"Button4", {32, 270, 289, 33}, "Print test"},
            {"Button9", {32, 312, 345, 31}, "走纸到下一个切纸位置切纸"},
            {"Edit5", {384, 317, 121, 24}, "14"},
            {"Button5", {384, 360, 153, 31}, "网件打印样例"},
            {"Button10", {32, 400, 345, 31}, "走纸到下一个切纸位置开始打印"},
            {"Button11", {384, 400, 153, 31}, "自定义汉字"},
        };
        for (const auto& h : hidden) {
            QWidget* w = f.get<QWidget>(h.name);
            // The form is shown at this point, so a control that is not visible has been hidden
            // itself.
            QVERIFY2(!w->isVisible(), h.name);
            QCOMPARE(w->geometry(), h.geometry);
            QString text;
            if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
            if (auto* b = qobject_cast<QPushButton*>(w)) text = b->text();
            if (auto* c = qobject_cast<QComboBox*>(w)) text = c->currentText();
            if (auto* e = qobject_cast<QLineEdit*>(w)) text = e->text();
            QCOMPARE(text, QString::fromUtf8(h.text));
        }
        QVERIFY(!f.get<QLabel>("Label5")->isVisible());
        QVERIFY(!f.get<QLabel>("Label6")->isVisible());
        // Edit2 differs from the rest of the window: its own font family, 11 px text and red
        // colour.
        QCOMPARE(f.get<QLineEdit>("Edit2")->font().family(), QStringLiteral("Times New Roman"));
        QCOMPARE(f.get<QLineEdit>("Edit2")->font().pixelSize(), 11);
        QCOMPARE(f.get<QLineEdit>("Edit2")->palette().color(QPalette::Text), QColor(255, 0, 0));
    }

    void tabVisitsTheVisibleControlsInOrder() {
        Fixture f;
        // Without an active window QApplication has no focus widget, and the keys below would have
        // no receiver.
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        f.get<QWidget>("dk")->setFocus();
        QStringList visited;
        // There are six stops, so the seventh round shows that Tab returns from ipe to dk. The
        // order is not that of the screen: Button3 comes before Button14.
        for (int i = 0; i < 7; ++i) {
            QWidget* w = QApplication::focusWidget();
            // If the focus is in the line edit inside a drop-down list, the list's name is
            // recorded, since the inner editor is not a control of the design.
            if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget())) w = w->parentWidget();
            visited << (w ? w->objectName() : QStringLiteral("(none)"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(visited, QStringList({"dk", "bd", "Button3", "Button14", "ComboBox1", "ipe", "dk"}));
    }

    void typingCompletesFromTheFirstMatchingItem() {
        Fixture f;
        auto* dk = f.get<QComboBox>("dk");
        f.clearText("dk");
        QCOMPARE(dk->currentIndex(), -1);
        // The first item that begins with the typed text, in either case, completes it. The typed
        // letters keep their case and only the rest comes from the item: "lpt" plus "1" from LPT1
        // gives "lpt1".
        f.type("dk", "lpt");
        QCOMPARE(dk->currentText(), QStringLiteral("lpt1"));
        QCOMPARE(dk->currentIndex(), 0);
        // The added part is selected, so the next key replaces it. Backspace therefore leaves
        // "lpt", which counts as no item until more is typed.
        QCOMPARE(dk->lineEdit()->selectedText(), QStringLiteral("1"));
        QTest::keyClick(dk->lineEdit(), Qt::Key_Backspace);  // deleting the completion
        QCOMPARE(dk->currentText(), QStringLiteral("lpt"));
        QCOMPARE(dk->currentIndex(), -1);
        // "lpt2" matches LPT2 in full, so nothing is added but the item is selected.
        QTest::keyClicks(dk->lineEdit(), "2");
        QCOMPARE(dk->currentText(), QStringLiteral("lpt2"));
        QCOMPARE(dk->currentIndex(), 1);
        f.clearText("dk");
        f.type("dk", "e");
        QCOMPARE(dk->currentText(), QStringLiteral("ethernet"));
        QCOMPARE(dk->currentIndex(), 8);
        f.clearText("dk");
        // No item begins with X: the text stays as typed and no item is selected.
        f.type("dk", "X");
        QCOMPARE(dk->currentText(), QStringLiteral("X"));
        QCOMPARE(dk->currentIndex(), -1);
        dk->setCurrentIndex(4);  // picking from the list sets the text
        QCOMPARE(dk->currentText(), QStringLiteral("COM3"));

        auto* language = f.get<QComboBox>("ComboBox1");
        f.clearText("ComboBox1");
        // The match keeps the item's capitals after the typed part: "tai" plus "wanese Big5".
        f.type("ComboBox1", "tai");
        QCOMPARE(language->currentText(), QStringLiteral("taiwanese Big5"));
        QCOMPARE(language->currentIndex(), 1);
    }

    void languageButtonSendsOverCom1At19200() {
        Fixture f;
        f.click("Button14");
        // The commands for the two languages differ in the eighth byte: 55 for the first item, 33
        // for the second.
        QCOMPARE(Hexq(f.com1Bytes(9)), QStringLiteral("1F 1B 1F EE 11 12 13 55 0A"));
        LineSettings s;
        // Both sides of a pseudo-terminal share their line settings, so the master shows what the
        // window set on its side. The settings are read after the bytes have arrived, when the
        // port has surely been opened.
        QCOMPARE(ReadLineSettings(f.com1.master(), s), 0);
        QCOMPARE(s.rate, 19200u);
        QCOMPARE(s.dataBits, 8);
        QVERIFY(!s.parity);
        QCOMPARE(s.stopBits, 1);
        QVERIFY(s.rtsCts);
        QVERIFY(f.plain.isEmpty() && f.errors.isEmpty());

        f.get<QComboBox>("ComboBox1")->setCurrentIndex(1);
        f.click("Button14");
        QCOMPARE(Hexq(f.com1Bytes(9)), QStringLiteral("1F 1B 1F EE 11 12 13 33 0A"));

        // Text that begins no language item means Big5.
        f.get<QComboBox>("ComboBox1")->setCurrentIndex(0);
        f.clearText("ComboBox1");
        f.type("ComboBox1", "x");
        f.click("Button14");
        QCOMPARE(Hexq(f.com1Bytes(9)), QStringLiteral("1F 1B 1F EE 11 12 13 33 0A"));

        // The baud text is read at each click.
        f.get<QComboBox>("bd")->setCurrentIndex(5);
        f.click("Button14");
        QCOMPARE(ReadLineSettings(f.com1.master(), s), 0);
        QCOMPARE(s.rate, 115200u);
        QCOMPARE(f.com1Bytes(9).size(), 9u);
    }

    void languageOverLptAndEthernet() {
        Fixture f;
        f.clearText("dk");
        // The box now shows the name in lower case, so this also shows that the port is reached
        // when the text differs from its item in case.
        f.type("dk", "lpt");  // "lpt1", the first parallel port
        f.click("Button14");
        QCOMPARE(Hexq(f.lpt1.Read(9)), QStringLiteral("1F 1B 1F EE 11 12 13 55 0A"));

        LoopbackListener printer;
        f.get<QComboBox>("dk")->setCurrentIndex(8);
        // The address includes the listener's port number, which the window accepts in the same
        // field.
        f.get<QLineEdit>("ipe")->setText(QString::fromStdString(printer.address()));
        f.click("Button14");
        f.click("Button4");  // service commands go over the network too
        // The two clicks arrive as two connections with one command in each, in the order of the
        // clicks.
        const auto got = printer.WaitFor(2);
        QCOMPARE(got.size(), std::size_t{2});
        QCOMPARE(Hexq(got[0]), QStringLiteral("1F 1B 1F EE 11 12 13 55 0A"));
        QCOMPARE(Hexq(got[1]), Hexq(PrintTestCommand()));

        // With the listener stopped the connection fails. The message for this goes to the plain
        // dialog, unlike that of a serial port that does not open, which goes to the error box.
        printer.Stop();
        f.click("Button14");
        QCOMPARE(f.plain, QStringList{"Connect error"});
        QVERIFY(f.errors.isEmpty());
    }

    void foundDevicesFollowTheFixedItemsAndGoToTheirChannel() {
        Fixture f;
        auto* dk = f.get<QComboBox>("dk");
        dk->setCurrentIndex(9);
        // Index 4 is 38400. It differs from the initial 19200, so the check below shows that a
        // found serial device takes its speed from the list too.
        f.get<QComboBox>("bd")->setCurrentIndex(4);
        f.click("Button14");
        QCOMPARE(Hexq(ReadFor(f.usbSerial.master(), 9)), QStringLiteral("1F 1B 1F EE 11 12 13 55 0A"));
        LineSettings s;
        QCOMPARE(ReadLineSettings(f.usbSerial.master(), s), 0);
        QCOMPARE(s.rate, 38400u);
        // Index 10 is the found printer device, which gets the same nine bytes through its FIFO.
        dk->setCurrentIndex(10);
        f.click("Button14");
        QCOMPARE(Hexq(f.usbPrinter.Read(9)), QStringLiteral("1F 1B 1F EE 11 12 13 55 0A"));
        QVERIFY(f.plain.isEmpty() && f.errors.isEmpty());
    }

    void failuresAreShownAndTheWindowGoesOn() {
        Fixture f;
        // The fixture maps COM2 to a path that does not exist in its directory, hence the code 2
        // in the message.
        f.get<QComboBox>("dk")->setCurrentIndex(3);  // COM2: no device
        f.click("Button14");
        QCOMPARE(f.errors, QStringList{"Unable to open com port (win error code: 2)"});  // ends in ')': no full stop

        f.clearText("dk");
        f.type("dk", "X");
        f.click("Button14");
        QCOMPARE(f.plain, QStringList{"No port selected"});

        // After two failures COM1 still works, and all nine bytes arrive.
        f.get<QComboBox>("dk")->setCurrentIndex(2);
        f.click("Button14");
        QCOMPARE(f.com1Bytes(9).size(), 9u);
    }

    void everyServiceButtonsBytesReachThePort() {
        Fixture f;
        // The order of the rows counts. Edit5 keeps its text between clicks, so the first three
        // rows see the initial "14", and Button10 repeats the command of the row before it.
        const struct {
            const char* button;
            QString bytes;
            const char* echo;
        } cases[] = {
            {"Button6", "1F 1B 1F FA 88", "14"},
            {"Button12", "1F 1B 1F F9 22", "14"},
            {"Button13", "1F 1B 1F F8 12", "14"},
            {"Button7", "1F 1B 1F 81 04 05 06 60 09", "60 09"},
            {"Button8", "1F 1B 1F 82 04 05 06 50 00", "50 00"},
            {"Button1", "1D 54 1D 28 46 04 00 01 00 00 00", "00 00"},
            {"Button2", "1D 54 1D 28 46 04 00 02 00 00 00", "00 00"},
            {"Button4", Hexq(PrintTestCommand()), "00 00"},
            {"Button9", Hexq(CutThenPrintCommand()), "00 00"},
            {"Button5", Hexq(SampleReceiptCommand()), "00 00"},
            {"Button11", Hexq(UserCharCommand()), "00 00"},
            {"Button10", Hexq(UserCharCommand()), "00 00"},  // the resend
        };
        for (const auto& c : cases) {
            QMetaObject::invokeMethod(f.get<QPushButton>(c.button), "click");  // hidden: no mouse reaches it
            // n bytes take 3n - 1 characters in this form, so the count is (length + 1) / 3: "1F
            // 1B 1F FA 88" has 14 characters and gives 5.
            QCOMPARE(Hexq(f.com1Bytes(static_cast<std::size_t>(c.bytes.size() + 1) / 3)), c.bytes);
            QCOMPARE(f.get<QLineEdit>("Edit5")->text(), QString::fromLatin1(c.echo));
        }
        QVERIFY(f.plain.isEmpty() && f.errors.isEmpty());

        // Chosen or typed values.
        f.get<QComboBox>("bmcb")->setCurrentIndex(1);
        f.get<QComboBox>("bzcb")->setCurrentIndex(1);
        // The interval's byte is 0x11 plus the index: the initial "1s" at index 1 gave 12 above,
        // and "3s" at index 5 gives 16.
        f.get<QComboBox>("ttimecb")->setCurrentIndex(5);
        // 12.5 mm is 100 eighths, or 0x64, so fractions that come to whole eighths are sent
        // exactly. Edit3's 50 mm is 400, or 0x0190, sent as 90 01.
        f.get<QLineEdit>("Edit1")->setText("12.5");
        f.get<QLineEdit>("Edit3")->setText("50");
        const struct {
            const char* button;
            const char* bytes;
        } chosen[] = {
            {"Button6", "1F 1B 1F FA 11"},
            {"Button12", "1F 1B 1F F9 77"},
            {"Button13", "1F 1B 1F F8 16"},
            {"Button1", "1D 54 1D 28 46 04 00 01 00 64 00"},
            {"Button2", "1D 54 1D 28 46 04 00 02 00 00 00"},  // from Edit2 alone
            {"Button7", "1F 1B 1F 81 04 05 06 90 01"},
        };
        for (const auto& c : chosen) {
            QMetaObject::invokeMethod(f.get<QPushButton>(c.button), "click");
            QCOMPARE(Hexq(f.com1Bytes((std::strlen(c.bytes) + 1) / 3)), QString::fromLatin1(c.bytes));
        }
        // Button7 is the last row, so its bytes are the ones left in Edit5.
        QCOMPARE(f.get<QLineEdit>("Edit5")->text(), QStringLiteral("90 01"));
    }

    void rejectedAndUnreadableValues() {
        Fixture f;
        // Clicks by invoking the slot, as these buttons are hidden.
        auto click = [&](const char* b) { QMetaObject::invokeMethod(f.get<QPushButton>(b), "click"); };
        // The resend right after start sends the empty text: nothing arrives.
        click("Button10");
        QCOMPARE(Drain(f.com1.master()), std::string());

        click("Button4");  // something to resend
        // The command is read away in full, so that the checks for silence below start from an
        // empty terminal.
        QCOMPARE(f.com1Bytes(42).size(), 42u);

        // A value out of range: the message, an emptied command, Edit5 kept.
        f.get<QLineEdit>("Edit3")->setText("49.5");
        click("Button7");
        QCOMPARE(f.plain, QStringList{QString::fromUtf8("This parameter must be 50～500!!")});
        QCOMPARE(f.get<QLineEdit>("Edit5")->text(), QStringLiteral("14"));
        QVERIFY(f.form->commandText().empty());
        QCOMPARE(Drain(f.com1.master()), std::string());
        f.get<QLineEdit>("Edit2")->setText("-1");
        click("Button2");
        // Only the last message is compared, as the list still holds the one for Edit3.
        QCOMPARE(f.plain.last(), QString::fromUtf8("This parameter must be 0～8191!!"));

        // Not a number: the error box, nothing sent, the last command kept.
        click("Button9");
        QCOMPARE(f.com1Bytes(32).size(), 32u);
        f.get<QLineEdit>("Edit4")->setText("");
        click("Button8");
        QCOMPARE(f.errors, QStringList{"'' is not a valid floating point value."});
        QCOMPARE(Drain(f.com1.master()), std::string());
        // The resend shows the difference between the two failures: text that is not a number
        // leaves the stored command alone, so the one from Button9 goes out again.
        click("Button10");
        QCOMPARE(Hexq(f.com1Bytes(32)), Hexq(CutThenPrintCommand()));
    }

    void millimetresUseTheLocalesDecimalSeparator() {
        Fixture f;
        // Must come after the fixture, whose constructor sets the C locale. The separator is thus
        // looked up when the button is clicked and not when the window is built.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        f.get<QLineEdit>("Edit1")->setText("12,5");
        QMetaObject::invokeMethod(f.get<QPushButton>("Button1"), "click");
        // "12,5" is read as 12.5 mm and gives the same 64 00 as "12.5" does in the C locale.
        QCOMPARE(Hexq(f.com1Bytes(11)), QStringLiteral("1D 54 1D 28 46 04 00 01 00 64 00"));
        f.get<QLineEdit>("Edit1")->setText("12.5");
        QMetaObject::invokeMethod(f.get<QPushButton>("Button1"), "click");
        QCOMPARE(f.errors, QStringList{"'12.5' is not a valid floating point value."});
        // The default locale outlives the fixture, so it is put back for the tests that follow.
        QLocale::setDefault(QLocale::c());
    }

    void keysClickOnlyTheFocusedButton() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        // The spies count clicks on the buttons themselves, so a click that sends nothing would be
        // noticed as well.
        QSignalSpy language(f.get<QPushButton>("Button14"), &QPushButton::clicked);
        QSignalSpy close(f.get<QPushButton>("Button3"), &QPushButton::clicked);
        f.get<QWidget>("dk")->setFocus();
        // Enter and Escape in a list's text must reach neither button: the window has no default
        // button and no key that closes it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(language.count(), 0);
        QCOMPARE(close.count(), 0);
        f.get<QWidget>("Button14")->setFocus();
        // On a focused button both Enter and Space count as a click, which makes two commands of
        // nine bytes, the 18 read at the end.
        QTest::keyClick(f.get<QWidget>("Button14"), Qt::Key_Return);
        QTest::keyClick(f.get<QWidget>("Button14"), Qt::Key_Space);
        QCOMPARE(language.count(), 2);
        QCOMPARE(close.count(), 0);
        QCOMPARE(f.com1Bytes(18).size(), 18u);
    }

    void closeEndsTheRunWritingNothing() {
        Fixture f;
        QVERIFY(f.form->isVisible());
        f.click("Button3");
        // The window is hidden by the click but still exists here, so its ports can be examined
        // for stray bytes.
        QVERIFY(!f.form->isVisible());
        QCOMPARE(Drain(f.com1.master()), std::string());
        QCOMPARE(f.lpt1.Read(1, 50), std::string());
    }

    // Leaving a list's text (a click elsewhere, Tab) or Enter in it selects
    // nothing: only choosing, typing that completes and deleting do.
    void focusChangesAndEnterSelectNothing() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        // Types X after the text and deletes it again: the text is an item's, but none is selected.
        auto typeAndDelete = [&](const char* name) {
            // Goes through the keyboard so that the box sees an edit and a deletion. End comes
            // first because the mouse click may put the cursor inside the text.
            QLineEdit* edit = f.get<QComboBox>(name)->lineEdit();
            QTest::mouseClick(edit, Qt::LeftButton);
            QTest::keyClick(edit, Qt::Key_End);
            QTest::keyClick(edit, Qt::Key_X);
            QTest::keyClick(edit, Qt::Key_Backspace);
            QCOMPARE(f.get<QComboBox>(name)->currentIndex(), -1);
        };
        auto* language = f.get<QComboBox>("ComboBox1");
        typeAndDelete("ComboBox1");
        QCOMPARE(language->currentText(), QStringLiteral("Chinese GB18030"));
        f.click("Button14");  // moves the focus to the button
        QCOMPARE(f.get<QPushButton>("Button14"), QApplication::focusWidget());
        // The language follows the selected item and not the text: the box still reads "Chinese
        // GB18030", but with nothing selected the command ends in 33 0A, as for Big5.
        QCOMPARE(language->currentIndex(), -1);
        QCOMPARE(Hexq(f.com1Bytes(9)), QStringLiteral("1F 1B 1F EE 11 12 13 33 0A"));

        auto* baud = f.get<QComboBox>("bd");
        typeAndDelete("bd");
        f.click("Button14");
        QCOMPARE(baud->currentIndex(), -1);
        // Still 33, because the language list has had no selection since the first step.
        QCOMPARE(Hexq(f.com1Bytes(9)), QStringLiteral("1F 1B 1F EE 11 12 13 33 0A"));
        LineSettings s;
        QCOMPARE(ReadLineSettings(f.com1.master(), s), 0);
        QCOMPARE(s.rate, 19200u);  // the rate comes from the text
        typeAndDelete("bd");
        QTest::keyClick(baud->lineEdit(), Qt::Key_Tab);  // the focus moves by key too
        QVERIFY(!baud->lineEdit()->hasFocus());
        QCOMPARE(baud->currentIndex(), -1);
        // After Tab the text is unchanged and equal to an item, and even so that item is not
        // selected.
        QCOMPARE(baud->currentText(), QStringLiteral("19200"));

        auto* dk = f.get<QComboBox>("dk");
        typeAndDelete("dk");
        QCOMPARE(dk->currentText(), QStringLiteral("COM1"));
        // Enter is tried in dk, where a wrongly selected item would show at once: the next click
        // would then send to COM1.
        QTest::keyClick(dk->lineEdit(), Qt::Key_Return);
        QCOMPARE(dk->currentIndex(), -1);
        f.click("Button14");
        QCOMPARE(dk->currentIndex(), -1);
        // The port, like the language, comes from the selected item. "COM1" in the text alone is
        // not enough, and nothing is sent.
        QCOMPARE(f.plain, QStringList{"No port selected"});
        QCOMPARE(Drain(f.com1.master()), std::string());
        QVERIFY(f.errors.isEmpty());
    }

    // The serial component's messages and the dialogs' buttons follow the
    // user's language; the window's own texts never do.
    void serialMessagesAndButtonsFollowTheLocale() {
        const struct {
            const char* locale;
            const char* message;
            const char* button;
        } cases[] = {
            {"zh_CN", "\u65E0\u6CD5\u6253\u5F00\u4E32\u53E3 (Windows \u9519\u8BEF\u4EE3\u7801\uFF1A2)", "\u786E\u5B9A"},
            {"zh_TW", "\u7121\u6CD5\u958B\u555F\u5E8F\u5217\u57E0 (Windows \u932F\u8AA4\u4EE3\u78BC\uFF1A2)", "\u78BA\u5B9A"},
            {"C", "Unable to open com port (win error code: 2)", "OK"},
        };
        for (const auto& c : cases) {
            // Installed before the window is built, so its texts would come out translated if they
            // were open to translation. The checks on Button14 and ComboBox1 show that they stay
            // as designed.
            InstallTranslations(QLocale(QString::fromLatin1(c.locale)), QStringLiteral(LANGSET_BUILD_CATALOGUES));
            Fixture f;
            f.get<QComboBox>("dk")->setCurrentIndex(3);  // COM2: no device
            f.click("Button14");
            QCOMPARE(f.errors, QStringList{QString::fromUtf8(c.message)});  // ends in ')': no full stop
            QCOMPARE(f.get<QPushButton>("Button14")->text(), QStringLiteral("Set Printer's Language"));
            QCOMPARE(f.get<QComboBox>("ComboBox1")->itemText(1), QStringLiteral("Taiwanese Big5"));
            QString button;
            // ShowErrorBox does not return until the box is closed. The timer is set beforehand
            // and fires inside the box's own event loop, where it reads the first button's text
            // and closes the box.
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box) return;
                if (!box->buttons().isEmpty()) button = box->buttons().first()->text();
                box->close();
            });
            ShowErrorBox(nullptr, f.errors.value(0));
            // The text stays empty if no message box was found, and the comparison then fails.
            QCOMPARE(button, QString::fromUtf8(c.button));
        }
        // Back to the C locale, so that the tests after this one meet the English texts.
        InstallTranslations(QLocale::c(), QStringLiteral(LANGSET_BUILD_CATALOGUES));
    }

    void plainDialogIsCentredOnTheScreen() {
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        // A short text and an unbroken one of 400 characters: the box must be centred whatever its
        // width, and the long text must not stretch it across the screen.
        for (const QString& text : {QStringLiteral("No port selected"), QString(400, u'x')}) {
            QRect shown;
            // The dialog blocks as the error box does, so it is measured and closed from a timer.
            // The rectangle starts out invalid, which tells a box that never appeared from one in
            // the wrong place.
            QTimer::singleShot(0, [&] {
                QWidget* box = QApplication::activeModalWidget();
                if (!box) return;
                shown = box->frameGeometry();
                box->close();
            });
            ShowPlainMessage(nullptr, text);
            QVERIFY(shown.isValid());
            const QPoint off = shown.center() - screen->availableGeometry().center();
            // QRect's centre is rounded to whole pixels, so a box of even width on a screen of odd
            // width, or the reverse, can be one pixel off.
            QVERIFY2(std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1,
                     qPrintable(QStringLiteral("%1 px off the centre").arg(off.manhattanLength())));
            // Half the available width plus 100 px: on a screen 1920 px wide the box may take up
            // to 1060 px.
            QVERIFY(shown.width() <= screen->availableGeometry().width() / 2 + 100);
        }
    }
};

// Supplies main(), which creates the application object and runs the test slots. The generated
// file is included after it because the class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(EmulationpTest)
#include "emulationp_test.moc"
