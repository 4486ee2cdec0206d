// A plain Qt dialog of the main dialog's shape, built the ordinary way: what
// the accessibility walker shows for it is what a well-formed tree looks like.
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

// The box is returned without a parent; adding it to a layout hands it to the widget that holds
// that layout. A checked value outside 0..2 leaves every button off.
static QGroupBox *Column(const QString &title, int checked) {
    auto *box = new QGroupBox(title);
    auto *layout = new QVBoxLayout(box);
    const char *names[] = {"Cyr866", "Win1251", "Koi8-r"};
    for (int i = 0; i < 3; i++) {
        auto *button = new QRadioButton(QString::fromLatin1(names[i]));
        // For checked = 1 only Win1251 is set; the buttons become exclusive among themselves once
        // the layout puts them in the same box.
        button->setChecked(i == checked);
        layout->addWidget(button);
    }
    return box;
}

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // Declared after app, so it is destroyed first, and it deletes the widgets parented to it.
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Probe"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *tabs = new QTabWidget;
    auto *manual = new QWidget;
    auto *columns = new QHBoxLayout(manual);
    columns->addWidget(Column(QStringLiteral("Исходная"), 1));
    columns->addWidget(Column(QStringLiteral("Результат"), 0));
    tabs->addTab(new QWidget, QStringLiteral("Авто"));
    tabs->addTab(manual, QStringLiteral("Ручной"));
    // Tabs count from 0, so this shows the page with the two columns, not the empty one.
    tabs->setCurrentIndex(1);
    layout->addWidget(tabs);
    auto *preview = new QPlainTextEdit(QStringLiteral("Привет, мир\nвторая строка"));
    preview->setReadOnly(true);
    layout->addWidget(preview);
    layout->addWidget(new QPushButton(QStringLiteral("Выполнить")));
    dialog.show();
    return app.exec();
}
