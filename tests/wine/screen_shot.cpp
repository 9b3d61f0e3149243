// Saves what an X window shows as a PNG file: screen_shot FILE WINDOW-ID (on $DISPLAY). The
// wine tests take their pictures of Windows programs with it.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: screen_shot FILE WINDOW-ID\n", stderr);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const WId window = static_cast<WId>(std::stoull(argv[2]));
    const QPixmap picture = app.primaryScreen()->grabWindow(window);
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "screen_shot: no picture of window %s\n", argv[2]);
        return 1;
    }
    return 0;
}
