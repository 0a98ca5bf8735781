#include "ui/message_boxes.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "form/form_logic.h"

namespace langset {

namespace {

// A message box that centres itself on its screen once it knows its size,
// which QMessageBox settles only as it is shown.
class CentredMessageBox : public QMessageBox {
public:
    CentredMessageBox(Icon icon, const QString& text, QWidget* parent)
        : QMessageBox(icon, QString(), text, QMessageBox::NoButton, parent) {
        setObjectName(QStringLiteral("langsetMessageBox"));
        setTextFormat(Qt::PlainText);
        setWindowTitle(QString::fromUtf8(kApplicationTitle));
        // The standard button: its text is Qt's own, translated where Qt's catalogue is installed.
        QPushButton* ok = addButton(QMessageBox::Ok);
        setDefaultButton(ok);
        setEscapeButton(ok);
        setWindowModality(Qt::ApplicationModal);
        if (QScreen* s = targetScreen())
            if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                label->setMaximumWidth(s->availableGeometry().width() / 2);
    }

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (QScreen* s = targetScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(s->availableGeometry().center());
            move(frame.topLeft());
        }
    }

private:
    QScreen* targetScreen() const {
        const QWidget* parent = parentWidget();
        return parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    }
};

}  // namespace

void ShowPlainMessage(QWidget* parent, const QString& text) {
    CentredMessageBox box(QMessageBox::NoIcon, text, parent);
    box.exec();
}

void ShowErrorBox(QWidget* parent, const QString& text) {
    CentredMessageBox box(QMessageBox::Critical, text, parent);
    box.exec();
}

}  // namespace langset
