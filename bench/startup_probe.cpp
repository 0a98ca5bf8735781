// Start-up probe: opens one window as the program does and reports, at its first
// frame, the time since LANGSET_BENCH_START_NS (CLOCK_MONOTONIC, set by
// bench/startup just before it starts the process) and the resident memory.
// Built three times: the real window (LANGSET_PROBE_FORM); a bare QWidget to
// compare against; and the bare window with one label of the design's text
// (LANGSET_PROBE_LABEL), which shows what drawing any text in it costs.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <future>
#include <string>

#ifdef LANGSET_PROBE_FORM
#include "discovery/port_discovery.h"
#include "form/form_logic.h"
#include "ui/emulationp.h"
#endif

namespace {

long long NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 10, '\n');
    }
    return -1;
}

// Reports once the first paint of the window has been handled, then quits.
class FirstFrame : public QObject {
public:
    explicit FirstFrame(long long start) : start_(start) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, [this] {
                std::printf("first_frame_ms %.2f rss_kib %ld\n", (NowNs() - start_) / 1e6, ResidentKiB());
                std::fflush(stdout);
                QApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    long long start_;
    bool seen_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    const char* env = std::getenv("LANGSET_BENCH_START_NS");
    const long long start = env ? std::atoll(env) : NowNs();
#ifdef LANGSET_PROBE_FORM
    // As emulationsetup's main() does it.
    auto scan = std::async(std::launch::async, langset::DiscoverPorts);
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QString::fromUtf8(langset::kApplicationTitle));
    langset::TForm1 window(langset::PortNames::Default(), scan.get());
#else
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(506, 209);
#ifdef LANGSET_PROBE_LABEL
    QLabel label(QString::fromUtf8("Select Port\uFF1A"), &window);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    label.setFont(font);
#endif
#endif
    FirstFrame probe(start);
    window.installEventFilter(&probe);
    window.show();
    return app.exec();
}
