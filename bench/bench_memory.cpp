// The resident memory of the real program on a real display (./scripts/bench.sh
// gives it an Xvfb): kesti started on the register of 10 000 and 100 000
// periods (bench/register_db.h), measured once its main window is on the
// screen and its memory has stopped growing, beside the goal of 80 MB and the
// same binary on a one-period database, started in turn with it. The
// figures are the medians of the runs, their spread beside them.
#include "bench/register_db.h"
#include "data/settings.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char **environ;

using namespace kesti;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kGoalMB = 80;

// Resident bytes of a process, in MB (10^6 bytes), or a negative number.
double residentMB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    double kib = -1;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> kib;
            break;
        }
        status.ignore(1 << 12, '\n');
    }
    return kib < 0 ? -1 : kib * 1024.0 / 1e6;
}

// The display the program is started on: whether a top-level window of a
// process is mapped there (Qt names its windows' process in _NET_WM_PID).
class Display {
public:
    Display() : c_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(c_))
            return;
        xcb_intern_atom_reply_t *a = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, 11, "_NET_WM_PID"), nullptr);
        if (a) {
            pidAtom_ = a->atom;
            std::free(a);
        }
    }
    ~Display() { xcb_disconnect(c_); }
    bool usable() const { return !xcb_connection_has_error(c_) && pidAtom_ != XCB_ATOM_NONE; }

    bool windowShown(pid_t pid)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root), nullptr);
        if (!tree)
            return false;
        bool shown = false;
        const xcb_window_t *w = xcb_query_tree_children(tree);
        for (int i = 0, n = xcb_query_tree_children_length(tree); i < n && !shown; ++i) {
            xcb_get_window_attributes_reply_t *attr =
                xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w[i]), nullptr);
            const bool viewable = attr && attr->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attr);
            if (!viewable)
                continue;
            xcb_get_property_reply_t *p = xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, w[i], pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            shown = p && xcb_get_property_value_length(p) == 4 &&
                    *static_cast<const uint32_t *>(xcb_get_property_value(p)) == uint32_t(pid);
            std::free(p);
        }
        std::free(tree);
        return shown;
    }

private:
    xcb_connection_t *c_;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
};

// A working folder whose kesti.dat names the database.
struct Folder {
    QTemporaryDir dir;
    explicit Folder(const QString &database)
    {
        QDir(dir.path()).mkpath(QStringLiteral("Temp"));
        writeSettingsFile(dir.filePath(QStringLiteral("kesti.dat")), {"", "L", database, "SYSDBA", ""});
    }
};

struct Measure {
    double rssMB = -1;
    double shownMs = 0;
};

// kesti started in `folder` on the display, as a user starts it; its
// resident memory once its window is shown and the memory has grown by no
// more than 0.25 MB for half a second. Ended by SIGTERM, as a session ends.
std::optional<Measure> measure(Display &display, const std::string &folder)
{
    const std::string kesti = bench::binDir() + "/kesti";
    std::vector<std::string> envText{"QT_QPA_PLATFORM=xcb", "LANG=ru_RU.UTF-8", "LC_ALL=ru_RU.UTF-8"};
    for (char **e = environ; *e; ++e) {
        const std::string v(*e);
        if (v.rfind("QT_QPA_PLATFORM=", 0) != 0 && v.rfind("LANG=", 0) != 0 && v.rfind("LC_ALL=", 0) != 0)
            envText.push_back(v);
    }
    std::vector<char *> envp, argv{const_cast<char *>(kesti.c_str()), nullptr};
    for (std::string &v : envText)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, folder.c_str());
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto t0 = Clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (spawned != 0)
        return std::nullopt;

    Measure m;
    std::optional<Clock::time_point> shown, grew;
    double settled = -1;
    int status = 0;
    bool ended = false;
    while (Clock::now() - t0 < std::chrono::seconds(60)) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        const auto now = Clock::now();
        if (!shown) {
            if (display.windowShown(pid)) {
                shown = grew = now;
                m.shownMs = std::chrono::duration<double, std::milli>(now - t0).count();
                settled = residentMB(pid);
            }
        } else {
            const double rss = residentMB(pid);
            if (rss > settled + 0.25) {
                settled = rss;
                grew = now;
            } else if (now - *grew >= std::chrono::milliseconds(500)) {
                m.rssMB = std::max(settled, rss);
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, &status, 0);
    }
    if (m.rssMB < 0)
        return std::nullopt;
    return m;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_ResidentMemoryAfterStart(benchmark::State &state)
{
    Display display;
    if (!display.usable()) {
        state.SkipWithError("no X display (DISPLAY): ./scripts/bench.sh starts an Xvfb");
        return;
    }
    const int periods = int(state.range(0));
    Folder large(bench::registerDatabase(periods)), one(bench::registerDatabase(1));
    std::vector<double> rss, oneRss, shownMs;
    for (auto _ : state) {
        // Each in turn, so that both see the same machine.
        const std::optional<Measure> a = measure(display, large.dir.path().toStdString());
        const std::optional<Measure> b = measure(display, one.dir.path().toStdString());
        if (!a || !b) {
            state.SkipWithError("kesti did not show its window or ended");
            return;
        }
        rss.push_back(a->rssMB);
        oneRss.push_back(b->rssMB);
        shownMs.push_back(a->shownMs);
        state.SetIterationTime(a->shownMs / 1e3);
    }
    state.counters["periods"] = periods;
    state.counters["rss_MB"] = median(rss);
    state.counters["rss_min_MB"] = *std::min_element(rss.begin(), rss.end());
    state.counters["rss_max_MB"] = *std::max_element(rss.begin(), rss.end());
    state.counters["one_period_rss_MB"] = median(oneRss);
    state.counters["goal_MB"] = kGoalMB;
    state.counters["of_goal"] = median(rss) / kGoalMB;
    state.counters["window_ms"] = median(shownMs);
}
BENCHMARK(BM_ResidentMemoryAfterStart)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
