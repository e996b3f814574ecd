// The reference of the start-up benchmark: a bare Qt window of the licence screen's size with the
// same background image, and nothing else.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setFixedSize(800, 670);
    auto *background = new QLabel(&window);
    background->setPixmap(QPixmap(QStringLiteral(":/static/bg-black.png")));
    window.setCentralWidget(background);
    window.show();
    return application.exec();
}
