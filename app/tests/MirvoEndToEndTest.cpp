// Starts the built mirvo executable on a private headless desktop with a home folder of its own
// and reads its window as a screen reader would, through the accessibility bus.
#include <atspi/atspi.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSettings>
#include <QString>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/model/system/Permissions.h"
#include "core/SessionBundle.h"
#include "platform/tests/MediaTools.h"
#include "platform/tests/TestDesktop.h"
#include "platform/tests/TestWindow.h"
#include "render/tests/fixtures/SyntheticBundle.h"

extern char** environ;

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous for a sanitizer build on a busy machine; the waits end as soon as the condition holds.
constexpr auto kPatience = 30s;
// A render and its GIF take long in a sanitizer build on a busy machine.
constexpr auto kExportPatience = 240s;

bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = kPatience) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(50ms);
    }
}

std::string readText(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A program started with this process's environment plus `overrides`, in a process group of its
// own; killed with its group when the object goes, unless it already ended.
class Child {
  public:
    Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& overrides,
          const fs::path& log) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (!overrides.contains(entry.substr(0, entry.find('=')))) env.push_back(entry);
        }
        for (const auto& [name, value] : overrides) env.push_back(name + "=" + value);
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        args.push_back(nullptr);
        envp.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid != 0) return;
        ::setpgid(0, 0);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ~Child() {
        if (m_status) return;
        ::kill(-m_pid, SIGKILL);
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return m_pid; }
    bool running() { return !finished(); }
    void signal(int number) const { ::kill(m_pid, number); }
    // The wait status once the program ended within `limit`.
    std::optional<int> waitForEnd(std::chrono::milliseconds limit = kPatience) {
        waitUntil([this] { return finished(); }, limit);
        return m_status;
    }

  private:
    bool finished() {
        int status = 0;
        if (!m_status && ::waitpid(m_pid, &status, WNOHANG) == m_pid) m_status = status;
        return m_status.has_value();
    }

    pid_t m_pid = -1;
    std::optional<int> m_status;
};

std::string describeStatus(std::optional<int> status) {
    if (!status) return "still running";
    if (WIFEXITED(*status)) return "exit status " + std::to_string(WEXITSTATUS(*status));
    if (WIFSIGNALED(*status)) return std::string("killed by ") + ::strsignal(WTERMSIG(*status));
    return "wait status " + std::to_string(*status);
}

// --- The accessibility bus, as a screen reader reads it -----------------------------------------

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};
using Accessible = std::unique_ptr<AtspiAccessible, GObjectUnref>;

std::string takeString(gchar* text) {
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

std::string nameOf(AtspiAccessible* node) {
    return takeString(atspi_accessible_get_name(node, nullptr));
}

// What a node says: its name, its description and its text where it has one (an entry's).
std::vector<std::string> wordsOf(AtspiAccessible* node) {
    std::vector<std::string> words = {nameOf(node),
                                      takeString(atspi_accessible_get_description(node, nullptr))};
    if (std::unique_ptr<AtspiText, GObjectUnref> text{atspi_accessible_get_text_iface(node)})
        words.push_back(takeString(atspi_text_get_text(text.get(), 0, -1, nullptr)));
    return words;
}

bool hasState(AtspiAccessible* node, AtspiStateType state) {
    std::unique_ptr<AtspiStateSet, GObjectUnref> states(atspi_accessible_get_state_set(node));
    return states && atspi_state_set_contains(states.get(), state);
}

std::vector<Accessible> childrenOf(AtspiAccessible* node) {
    std::vector<Accessible> children;
    const gint count = atspi_accessible_get_child_count(node, nullptr);
    for (gint i = 0; i < count; ++i)
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr))
            children.emplace_back(child);
    return children;
}

// The application on the bus that process `pid` registered, read afresh (no cached names or
// states from an earlier look).
Accessible applicationOf(pid_t pid) {
    Accessible desktop(atspi_get_desktop(0));
    if (!desktop) return nullptr;
    for (Accessible& app : childrenOf(desktop.get())) {
        if (atspi_accessible_get_process_id(app.get(), nullptr) != static_cast<guint>(pid))
            continue;
        atspi_accessible_clear_cache(app.get());
        return std::move(app);
    }
    return nullptr;
}

// Depth first: the first node for which `match` holds.
Accessible findNode(AtspiAccessible* node, const std::function<bool(AtspiAccessible*)>& match,
                    int depth = 0) {
    if (match(node)) return Accessible(static_cast<AtspiAccessible*>(g_object_ref(node)));
    if (depth > 30) return nullptr;
    for (Accessible& child : childrenOf(node))
        if (Accessible found = findNode(child.get(), match, depth + 1)) return found;
    return nullptr;
}

// The rows of a list view: the text of each row's first column, and whether it is selected.
struct Row {
    std::string name;
    bool selected = false;
    bool operator==(const Row&) const = default;
};

// The list is the node of that name with rows: a button or a sheet may bear the same name.
std::optional<std::vector<Row>> rowsOfList(AtspiAccessible* app, const std::string& listName) {
    std::unique_ptr<AtspiTable, GObjectUnref> table;
    const Accessible list = findNode(app, [&](AtspiAccessible* node) {
        if (nameOf(node) != listName) return false;
        table.reset(atspi_accessible_get_table_iface(node));
        return table != nullptr;
    });
    if (!list) return std::nullopt;
    std::vector<Row> rows;
    const gint count = atspi_table_get_n_rows(table.get(), nullptr);
    for (gint r = 0; r < count; ++r) {
        const Accessible cell(atspi_table_get_accessible_at(table.get(), r, 0, nullptr));
        if (!cell) return std::nullopt;
        rows.push_back(
            {nameOf(cell.get()), hasState(cell.get(), ATSPI_STATE_SELECTED) ||
                                     atspi_table_is_row_selected(table.get(), r, nullptr)});
    }
    return rows;
}

std::string describeRows(const std::optional<std::vector<Row>>& rows) {
    if (!rows) return "no list named \"Recordings\" with a table";
    std::ostringstream text;
    text << rows->size() << " rows:";
    for (const Row& row : *rows) text << " \"" << row.name << "\"" << (row.selected ? "*" : "");
    return text.str();
}

// --- Driving the application through the accessibility bus --------------------------------------

bool isMenuItem(AtspiAccessible* node) {
    switch (atspi_accessible_get_role(node, nullptr)) {
        case ATSPI_ROLE_MENU_ITEM:
        case ATSPI_ROLE_MENU:
        case ATSPI_ROLE_CHECK_MENU_ITEM:
        case ATSPI_ROLE_RADIO_MENU_ITEM:
            return true;
        default:
            return false;
    }
}

// The menu item named `name` anywhere under `node` (a menu bar, a menu or the application); a
// window's entry may name its application after the title ("Notes — Editor").
Accessible menuItemIn(AtspiAccessible* node, const std::string& name) {
    return findNode(node, [&](AtspiAccessible* n) {
        if (!isMenuItem(n)) return false;
        const std::string shown = nameOf(n);
        // A menu item's text carries its shortcut after a tab.
        return shown == name || shown.starts_with(name + " \u2014 ") ||
               shown.starts_with(name + "\t");
    });
}

// Runs the node's action named `wanted` ("press", "showmenu"; any case); a press falls back on
// the first action. False when there is no such action.
bool act(AtspiAccessible* node, const std::string& wanted) {
    std::unique_ptr<AtspiAction, GObjectUnref> action(atspi_accessible_get_action_iface(node));
    if (!action) return false;
    const gint count = atspi_action_get_n_actions(action.get(), nullptr);
    gint chosen = wanted == "press" && count > 0 ? 0 : -1;
    for (gint i = 0; i < count; ++i) {
        std::string name = takeString(atspi_action_get_action_name(action.get(), i, nullptr));
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == wanted || (wanted == "press" && name == "click")) chosen = i;
    }
    if (chosen < 0) return false;
    GError* error = nullptr;
    // An action whose handler runs long replies late, after the time-out: what it did is what
    // the tests look at, so the reply does not matter.
    atspi_action_do_action(action.get(), chosen, &error);
    if (error) g_error_free(error);
    return true;
}

// The push button named `name` under `node`, as a screen reader finds it.
Accessible buttonIn(AtspiAccessible* node, const std::string& name) {
    return findNode(node, [&](AtspiAccessible* n) {
        return atspi_accessible_get_role(n, nullptr) == ATSPI_ROLE_PUSH_BUTTON && nameOf(n) == name;
    });
}

// The rows of the library sheet. While the sheet is not open, presses the window's "Recordings"
// button to open it and has no rows yet: the sheet shows a moment later.
std::optional<std::vector<Row>> libraryRowsOf(AtspiAccessible* app) {
    if (std::optional<std::vector<Row>> rows = rowsOfList(app, "Recordings")) return rows;
    if (const Accessible open = buttonIn(app, "Recordings")) act(open.get(), "press");
    return std::nullopt;
}

// Closes the sheet titled `title` with its "Close" button; true once it is gone.
bool closeSheet(pid_t pid, const std::string& title) {
    return waitUntil([&] {
        const Accessible app = applicationOf(pid);
        if (!app) return false;
        const Accessible sheet = findNode(app.get(), [&](AtspiAccessible* node) {
            return atspi_accessible_get_role(node, nullptr) == ATSPI_ROLE_DIALOG &&
                   nameOf(node) == title;
        });
        if (!sheet) return true;
        if (const Accessible close = buttonIn(sheet.get(), "Close")) act(close.get(), "press");
        return false;
    });
}

// What the window's note named `name` says while it shows ("Notification" for the toasts,
// "Error"); empty while it is hidden.
std::string noteOf(AtspiAccessible* app, const std::string& name) {
    const Accessible label =
        findNode(app, [&](AtspiAccessible* node) { return nameOf(node) == name; });
    return label ? takeString(atspi_accessible_get_description(label.get(), nullptr)) : "";
}

struct Notes {
    std::string toast, error;
};

std::string describeNotes(const Notes& notes) {
    return "toast \"" + notes.toast + "\", error \"" + notes.error + "\"";
}

// --- The live preview, as the user sees it
// --------------------------------------------------------

// The names of the nodes under `app` that `match`, in the order a screen reader reads them.
std::vector<std::string> namesOf(AtspiAccessible* node,
                                 const std::function<bool(const std::string&)>& match,
                                 int depth = 0) {
    std::vector<std::string> found;
    const std::string name = nameOf(node);
    if (match(name)) found.push_back(name);
    if (depth > 30) return found;
    for (Accessible& child : childrenOf(node)) {
        std::vector<std::string> more = namesOf(child.get(), match, depth + 1);
        found.insert(found.end(), more.begin(), more.end());
    }
    return found;
}

// "0:01.3", "1:15.3": the preview's time labels.
bool isTimeLabel(const std::string& text) {
    const auto colon = text.find(':');
    return colon != std::string::npos && colon > 0 && text.size() == colon + 5 &&
           text[colon + 3] == '.' && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
           });
}

// What the preview pane shows now: its time labels (current, total), the play button's name
// ("Play" or "Pause"), whether "Preparing preview…" shows, its hint and any other text in it.
struct PaneView {
    std::vector<std::string> times;
    std::string button;
    bool preparing = false;
    std::string hint;
    std::vector<std::string> texts;
};

std::optional<PaneView> paneOf(AtspiAccessible* app) {
    const Accessible pane =
        findNode(app, [](AtspiAccessible* node) { return nameOf(node) == "Live preview"; });
    if (!pane) return std::nullopt;
    PaneView view;
    view.times = namesOf(pane.get(), isTimeLabel);
    for (const std::string& name :
         namesOf(pane.get(), [](const std::string& n) { return n == "Play" || n == "Pause"; }))
        view.button = name;
    view.preparing =
        findNode(pane.get(), [](AtspiAccessible* node) {
            return nameOf(node) == "Preparing preview\u2026" && hasState(node, ATSPI_STATE_SHOWING);
        }) != nullptr;
    for (const std::string& name : namesOf(pane.get(), [](const std::string& n) {
             return n.find(" \u00b7 frame ") != std::string::npos;
         }))
        view.hint = name;
    findNode(pane.get(), [&](AtspiAccessible* node) {
        const std::string name = nameOf(node);
        if (!name.empty() && hasState(node, ATSPI_STATE_SHOWING)) view.texts.push_back(name);
        return false;
    });
    return view;
}

std::string describePane(const std::optional<PaneView>& view) {
    if (!view) return "no pane named \"Live preview\"";
    std::string text = "button \"" + view->button + "\", times";
    for (const std::string& t : view->times) text += " " + t;
    text += view->preparing ? ", preparing" : "";
    text += ", hint \"" + view->hint + "\", shows:";
    for (const std::string& t : view->texts) text += " \"" + t + "\"";
    return text;
}

// Where a node is on the screen.
std::optional<QRect> screenRectOf(AtspiAccessible* node) {
    std::unique_ptr<AtspiComponent, GObjectUnref> component(
        atspi_accessible_get_component_iface(node));
    if (!component) return std::nullopt;
    std::unique_ptr<AtspiRect, decltype(&g_free)> rect(
        atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, nullptr), &g_free);
    if (!rect || rect->width <= 0 || rect->height <= 0) return std::nullopt;
    return QRect(rect->x, rect->y, rect->width, rect->height);
}

// --- The user's folders
// ---------------------------------------------------------------------------

// A home folder with the XDG folders inside it, and the environment that points a program there.
struct Home {
    fs::path root, config, data, sessions;

    explicit Home(const fs::path& folder)
        : root(folder / "home"),
          config(root / ".config"),
          data(root / ".local" / "share"),
          sessions(root / "Videos" / "Mirvo") {
        writeText(config / "user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n");
        // The tour was seen: a first start's welcome sheet blocks the window's menus, and it opens
        // only once the grants are read, which on a loaded machine can be after the window shows.
        writeText(config / "Mirvo" / "Mirvo.conf", "[General]\nwelcomeShown=true\n");
        fs::create_directories(sessions);
    }

    std::map<std::string, std::string> environment(const std::string& sessionType) const {
        return {{"HOME", root.string()},          {"XDG_CONFIG_HOME", config.string()},
                {"XDG_DATA_HOME", data.string()}, {"XDG_SESSION_TYPE", sessionType},
                {"QT_QPA_PLATFORM", "xcb"},       {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}};
    }
};

// A small recording with the title the library lists it by.
fs::path writeBundle(const fs::path& folder, const std::string& title) {
    SessionBundle bundle = testing::writeSyntheticBundle(folder, testing::tinyBundleSpec());
    bundle.meta.title = title;
    bundle.writeMetadata();
    return folder;
}

// The meta.json capture wrote, or null when there is none yet or it does not parse.
nlohmann::json metaOf(const fs::path& bundle) {
    const nlohmann::json meta =
        nlohmann::json::parse(readText(bundle / "meta.json"), nullptr, /*allow_exceptions=*/false);
    return meta.is_object() ? meta : nlohmann::json();
}

// One desktop for all the tests of this process: the accessibility library connects to the bus
// of the first and keeps that connection for the process's life. Each test has a home and a
// runtime folder of its own, so that its mirvo is the one instance there.
class MirvoEndToEnd : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        testing::TestDesktop::Options options;
        options.accessibility = true;
        // Small enough that a take and its export stay quick in a sanitizer build.
        options.width = 1280;
        options.height = 720;
        s_desktop = new testing::TestDesktop(options);
        if (s_desktop->ok()) {
            atspi_init();
            atspi_set_timeout(2000, 5000);
        }
    }
    static void TearDownTestSuite() {
        delete s_desktop;
        s_desktop = nullptr;
    }

    void SetUp() override {
        if (!s_desktop->ok()) GTEST_SKIP() << s_desktop->whyNot();
        char folder[] = "/tmp/mirvo-e2e.XXXXXX";
        ASSERT_TRUE(::mkdtemp(folder));
        m_folder = folder;
        m_home = std::make_unique<Home>(m_folder);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!m_folder.empty()) fs::remove_all(m_folder, ignored);
    }

    std::map<std::string, std::string> environment(const std::string& sessionType) const {
        auto variables = m_home->environment(sessionType);
        variables["XDG_RUNTIME_DIR"] = m_folder.string();
        return variables;
    }
    fs::path log() const { return m_folder / "mirvo.log"; }
    std::string logText() const { return "mirvo's output:\n" + readText(log()); }

    // The programs of `names` that are not on the PATH, named for a skip message.
    static std::string missingPrograms(const std::vector<std::string>& names) {
        std::string missing;
        for (const std::string& name : names)
            if (s_desktop->run("command -v " + name + " >/dev/null 2>&1") != 0)
                missing += (missing.empty() ? "" : ", ") + name;
        return missing;
    }

    // Takes that start a second after the hot key, at 30 frames per second, exported whole: with
    // no input during a take, cutting idle time would leave too little to check.
    void writeQuickTakeSettings() const {
        writeText(m_home->data / "Mirvo" / "settings.json",
                  R"({"countdownSeconds": 1, "fps": 30, "cutIdle": false})");
    }

    // Starts mirvo on the desktop; returns once its window shows (or it ended).
    std::unique_ptr<Child> startMirvo() const {
        auto mirvo = std::make_unique<Child>(std::vector<std::string>{MIRVO_EXECUTABLE},
                                             environment("x11"), log());
        waitUntil([&] {
            if (!mirvo->running()) return true;
            const Accessible app = applicationOf(mirvo->pid());
            const Accessible button = app ? buttonIn(app.get(), "Recordings") : nullptr;
            return button && hasState(button.get(), ATSPI_STATE_SHOWING);
        });
        return mirvo;
    }

    // Chooses File > path[0] > path[1]… in the running mirvo, once each item is there and
    // enabled. A submenu is filled as it opens, so the menus on the way to a nested entry are
    // opened first.
    ::testing::AssertionResult choose(pid_t pid, const std::vector<std::string>& path) const {
        std::vector<std::string> trail = {"File"};
        trail.insert(trail.end(), path.begin(), path.end());
        std::string where;
        for (std::size_t depth = 0; depth < trail.size(); ++depth) {
            where += (depth == 0 ? "" : " > ") + trail[depth];
            Accessible item;
            waitUntil([&] {
                const Accessible app = applicationOf(pid);
                Accessible node = app ? menuItemIn(app.get(), trail[0]) : nullptr;
                for (std::size_t i = 1; node && i <= depth; ++i)
                    node = menuItemIn(node.get(), trail[i]);
                if (!node || !hasState(node.get(), ATSPI_STATE_ENABLED)) return false;
                item = std::move(node);
                return true;
            });
            if (!item) return ::testing::AssertionFailure() << "no enabled menu item " << where;
            if (depth + 1 == trail.size()) {
                if (!act(item.get(), "press"))
                    return ::testing::AssertionFailure() << where << " cannot be pressed";
            } else if (path.size() > 1 && !act(item.get(), "showmenu")) {
                return ::testing::AssertionFailure() << where << " does not open";
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Waits until `done` holds for the window's toast and error note as they show; `seen` gets
    // what they said last.
    bool waitForNotes(pid_t pid, const std::function<bool(const Notes&)>& done, Notes& seen,
                      std::chrono::milliseconds limit = kPatience) const {
        return waitUntil(
            [&] {
                const Accessible app = applicationOf(pid);
                if (!app) return false;
                seen = {noteOf(app.get(), "Notification"), noteOf(app.get(), "Error")};
                return done(seen);
            },
            limit);
    }

    // Chooses the export command File > `item` and waits until the window tells `toast`; fails
    // on an error note or when neither shows in time.
    ::testing::AssertionResult exportBy(pid_t pid, const std::string& item,
                                        const std::string& toast) const {
        if (::testing::AssertionResult chosen = choose(pid, {item}); !chosen) return chosen;
        Notes seen;
        waitForNotes(
            pid, [&](const Notes& notes) { return notes.toast == toast || !notes.error.empty(); },
            seen, kExportPatience);
        if (seen.toast != toast || !seen.error.empty())
            return ::testing::AssertionFailure() << item << ": " << describeNotes(seen) << "\n"
                                                 << logText();
        return ::testing::AssertionSuccess();
    }

    // The recordings in the recordings folder, by name.
    std::vector<fs::path> bundles() const {
        std::vector<fs::path> found;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(m_home->sessions, error))
            if (entry.path().extension() == ".mirvo") found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    }

    // The one take a test makes, once its folder is there.
    fs::path waitForTake() const {
        fs::path take;
        waitUntil([&] {
            const std::vector<fs::path> found = bundles();
            if (found.size() == 1) take = found.front();
            return !take.empty();
        });
        return take;
    }

    // Presses the record hot key as the user would, on the keyboard of the desktop.
    static int pressRecordKey() { return s_desktop->run("xdotool key ctrl+alt+r"); }

    // The take that began: waits until it records, does `during` and lets it run `length` more,
    // then stops it with the hot key and waits until its meta.json is written.
    ::testing::AssertionResult recordTake(fs::path& take, std::chrono::milliseconds length,
                                          const std::function<void()>& during = nullptr) const {
        take = waitForTake();
        if (take.empty()) return ::testing::AssertionFailure() << "no take began\n" << logText();
        if (!waitUntil([&] { return fs::exists(take / "screen.mov"); }))
            return ::testing::AssertionFailure() << "the take records no screen\n" << logText();
        if (during) during();
        std::this_thread::sleep_for(length);
        if (pressRecordKey() != 0)
            return ::testing::AssertionFailure() << "xdotool could not press the record key";
        if (!waitUntil([&] { return !metaOf(take).is_null(); }))
            return ::testing::AssertionFailure() << "the take was not finished\n" << logText();
        return ::testing::AssertionSuccess();
    }

    static inline testing::TestDesktop* s_desktop = nullptr;
    fs::path m_folder;
    std::unique_ptr<Home> m_home;
};

TEST_F(MirvoEndToEnd, ListsTheReadableRecordingsAndSelectsOneASecondStartHandsOver) {
    const fs::path older =
        writeBundle(m_home->sessions / "2025-03-07T14-05-09Z.mirvo", "Older demo");
    writeBundle(m_home->sessions / "2025-03-08T09-30-00Z.mirvo", "Newer demo");
    writeText(m_home->sessions / "2025-03-09T10-00-00Z.mirvo" / "meta.json", "{\"version\": ");
    const fs::path settings = m_home->data / "Mirvo" / "settings.json";
    writeText(settings, "{ this is not json");  // kept aside, never overwritten

    const auto environment = this->environment("x11");
    Child first({MIRVO_EXECUTABLE}, environment, log());

    // At start nothing was selected before, so the newest recording is.
    std::optional<std::vector<Row>> rows;
    const std::vector<Row> atStart = {{"Newer demo", true}, {"Older demo", false}};
    const bool listed = waitUntil([&] {
        if (!first.running()) return true;
        const Accessible app = applicationOf(first.pid());
        rows = app ? libraryRowsOf(app.get()) : std::nullopt;
        return rows == atStart;
    });
    ASSERT_TRUE(first.running()) << describeStatus(first.waitForEnd(0ms)) << "\n" << logText();
    ASSERT_TRUE(listed) << describeRows(rows) << "\n" << logText();
    EXPECT_EQ(readText(fs::path(settings) += ".bad"), "{ this is not json");

    Child second({MIRVO_EXECUTABLE, older.string()}, environment, log());
    const std::optional<int> handedOver = second.waitForEnd();
    ASSERT_TRUE(handedOver && WIFEXITED(*handedOver) && WEXITSTATUS(*handedOver) == 0)
        << describeStatus(handedOver) << "\n"
        << logText();

    const std::vector<Row> afterOpen = {{"Newer demo", false}, {"Older demo", true}};
    const bool selected = waitUntil([&] {
        const Accessible app = applicationOf(first.pid());
        rows = app ? libraryRowsOf(app.get()) : std::nullopt;
        return rows == afterOpen;
    });
    EXPECT_TRUE(selected) << describeRows(rows) << "\n" << logText();
    // The selection is also the user default the next start restores.
    const fs::path defaults = m_home->config / "Mirvo" / "Mirvo.conf";
    QString saved;
    EXPECT_TRUE(waitUntil([&] {
        saved = QSettings(QString::fromStdString(defaults.string()), QSettings::IniFormat)
                    .value(QStringLiteral("selectedSession"))
                    .toString();
        return fs::path(saved.toStdString()) == older;
    })) << "selectedSession="
        << saved.toStdString();
    ASSERT_TRUE(first.running()) << describeStatus(first.waitForEnd(0ms)) << "\n" << logText();

    first.signal(SIGTERM);
    const std::optional<int> ended = first.waitForEnd();
    ASSERT_TRUE(ended) << "mirvo did not end on SIGTERM\n" << logText();
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << describeStatus(ended) << "\n"
                                                               << logText();
}

// A Wayland session cannot be recorded: the screen capture row's "How to…" says what to do
// about it.
TEST_F(MirvoEndToEnd, WaylandSessionShowsTheHint) {
    Child mirvo({MIRVO_EXECUTABLE}, environment("wayland"), log());
    const std::string hint = PermissionMonitor::kWaylandHint.toStdString();
    // The row that names screen capture holds its own "How to…" button.
    const auto screenRowButton = [](AtspiAccessible* app) -> Accessible {
        const Accessible row = findNode(app, [](AtspiAccessible* node) {
            for (const Accessible& child : childrenOf(node))
                if (nameOf(child.get()) == "Screen capture (X11 session)") return true;
            return false;
        });
        return row ? buttonIn(row.get(), "How to\u2026") : nullptr;
    };
    std::string seen;
    const bool shown = waitUntil([&] {
        if (!mirvo.running()) return true;
        const Accessible app = applicationOf(mirvo.pid());
        const Accessible howTo = app ? screenRowButton(app.get()) : nullptr;
        if (!howTo || !hasState(howTo.get(), ATSPI_STATE_SHOWING)) return false;
        seen.clear();
        const bool found = findNode(app.get(), [&](AtspiAccessible* node) {
                               if (!hasState(node, ATSPI_STATE_SHOWING)) return false;
                               for (const std::string& word : wordsOf(node)) {
                                   if (word.empty()) continue;
                                   seen += " \"" + word + "\"";
                                   if (word == hint) return true;
                               }
                               return false;
                           }) != nullptr;
        if (!found) act(howTo.get(), "press");
        return found;
    });
    ASSERT_TRUE(mirvo.running()) << describeStatus(mirvo.waitForEnd(0ms)) << "\n" << logText();
    EXPECT_TRUE(shown) << "what the window says:" << seen << "\n" << logText();
}

// The display is recorded whole: the hot key starts and stops it with nothing of mirvo's on the
// screen, and the take is listed, selected and analysed, then exported as a movie and a GIF.
TEST_F(MirvoEndToEnd, RecordsTheDisplayByHotKeyThenExportsTheMovieAndTheGif) {
    if (const std::string missing = missingPrograms({"xdotool", "ffprobe"}); !missing.empty())
        GTEST_SKIP() << "needs " << missing;
    writeQuickTakeSettings();
    const auto mirvo = startMirvo();
    ASSERT_TRUE(mirvo->running()) << describeStatus(mirvo->waitForEnd(0ms)) << "\n" << logText();

    ASSERT_EQ(pressRecordKey(), 0);
    fs::path take;
    ASSERT_TRUE(recordTake(take, 500ms, [&] {
        // Neither the window nor a stop panel is in the picture: the hot key stops this take.
        EXPECT_NE(s_desktop->run("xdotool search --onlyvisible --pid " +
                                 std::to_string(mirvo->pid()) + " >/dev/null"),
                  0)
            << "a window of mirvo shows during the take";
        // Clicks on the bare desktop, where no element tells what was clicked: the framing
        // analysis looks at the picture around them.
        for (const char* at : {"300 200", "700 400", "500 300"}) {
            s_desktop->run(std::string("xdotool mousemove ") + at + " click 1");
            std::this_thread::sleep_for(800ms);
        }
    }));
    const nlohmann::json meta = metaOf(take);
    EXPECT_EQ(meta.value("pixelWidth", 0), 1280) << meta.dump();
    EXPECT_EQ(meta.value("pixelHeight", 0), 720) << meta.dump();

    std::optional<std::vector<Row>> rows;
    EXPECT_TRUE(waitUntil([&] {
        const Accessible app = applicationOf(mirvo->pid());
        rows = app ? libraryRowsOf(app.get()) : std::nullopt;
        return rows && rows->size() == 1 && rows->front().selected;
    })) << describeRows(rows)
        << "\n"
        << logText();
    EXPECT_TRUE(waitUntil([&] { return fs::exists(take / "framing.json"); }))
        << "the selected take was not analysed\n"
        << logText();
    // The sheet is window-modal: the user closes it before going to the menu.
    EXPECT_TRUE(closeSheet(mirvo->pid(), "Recordings")) << logText();

    ASSERT_TRUE(exportBy(mirvo->pid(), "Export Video", "Video exported"));
    EXPECT_TRUE(fs::exists(take / "editplan.json"));
    const fs::path movie = fs::path(take).replace_extension(".mp4");
    const nlohmann::json probed = testing::probe(movie);
    EXPECT_FALSE(testing::streamOf(probed, "video").is_null()) << probed.dump();
    EXPECT_GT(std::stod(probed.at("format").value("duration", "0")), 1.0) << probed.dump();

    ASSERT_TRUE(exportBy(mirvo->pid(), "Export GIF", "GIF exported"));
    const nlohmann::json gif = testing::probe(fs::path(take).replace_extension(".gif"));
    EXPECT_EQ(testing::streamOf(gif, "video").value("codec_name", ""), "gif") << gif.dump();
}

// An area dragged out on the picker is what the take records, to the pixel.
TEST_F(MirvoEndToEnd, RecordsTheDraggedArea) {
    if (const std::string missing = missingPrograms({"xdotool"}); !missing.empty())
        GTEST_SKIP() << "needs " << missing;
    writeQuickTakeSettings();
    const auto mirvo = startMirvo();
    ASSERT_TRUE(mirvo->running()) << describeStatus(mirvo->waitForEnd(0ms)) << "\n" << logText();

    ASSERT_TRUE(choose(mirvo->pid(), {"Record Area…"})) << logText();
    ASSERT_TRUE(waitUntil([] {
        return s_desktop->run(
                   "xdotool search --onlyvisible --name '^Select an area$' "
                   ">/dev/null") == 0;
    })) << "no area picker\n"
        << logText();
    // The picker takes the pointer once the server shows it.
    std::this_thread::sleep_for(500ms);
    for (const char* step : {"mousemove 200 150", "mousedown 1", "mousemove 300 220",
                             "mousemove 500 350", "mouseup 1"}) {
        ASSERT_EQ(s_desktop->run(std::string("xdotool ") + step), 0) << step;
        std::this_thread::sleep_for(150ms);
    }
    fs::path take;
    ASSERT_TRUE(recordTake(take, 1500ms));
    const nlohmann::json meta = metaOf(take);
    EXPECT_NEAR(meta.value("pixelWidth", 0), 300, 2) << meta.dump();
    EXPECT_NEAR(meta.value("pixelHeight", 0), 200, 2) << meta.dump();
}

// Another application's window, chosen by its title, is recorded at its own size and named.
TEST_F(MirvoEndToEnd, RecordsTheChosenWindow) {
    if (const std::string missing = missingPrograms({"xdotool"}); !missing.empty())
        GTEST_SKIP() << "needs " << missing;
    writeQuickTakeSettings();
    testing::TestWindow::Options options;
    options.x = 420;
    options.y = 160;
    options.width = 320;
    options.height = 240;
    options.title = "Quarterly numbers";
    options.wmClass = std::string("numbers\0Numbers\0", 16);
    testing::TestWindow window(options);
    ASSERT_TRUE(window.waitManaged());
    const auto mirvo = startMirvo();
    ASSERT_TRUE(mirvo->running()) << describeStatus(mirvo->waitForEnd(0ms)) << "\n" << logText();

    ASSERT_TRUE(choose(mirvo->pid(), {"Record Window…"})) << logText();
    const std::string sheet = "xdotool search --onlyvisible --name '^Choose a window to record'";
    ASSERT_TRUE(waitUntil([&] { return s_desktop->run(sheet + " >/dev/null") == 0; }))
        << "no window picker\n"
        << logText();
    // The one other window is the grid's first card, under the sheet's heading; its name shows
    // at once, its picture a moment later.
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(s_desktop->run(sheet + " | head -1 | xargs -I{} xdotool mousemove --window {} 110 140"
                                     " click 1"),
              0);
    fs::path take;
    ASSERT_TRUE(recordTake(take, 1500ms));
    const nlohmann::json meta = metaOf(take);
    EXPECT_NEAR(meta.value("pixelWidth", 0), 320, 2) << meta.dump();
    EXPECT_NEAR(meta.value("pixelHeight", 0), 240, 2) << meta.dump();
    EXPECT_EQ(meta.value("appName", ""), "Numbers") << meta.dump();
}

// A logout ends mirvo in the middle of a take: the take is finished first and is there, complete,
// for the next start.
TEST_F(MirvoEndToEnd, SigtermDuringATakeFinishesItFirst) {
    if (const std::string missing = missingPrograms({"xdotool"}); !missing.empty())
        GTEST_SKIP() << "needs " << missing;
    writeQuickTakeSettings();
    fs::path take;
    {
        const auto mirvo = startMirvo();
        ASSERT_TRUE(mirvo->running()) << describeStatus(mirvo->waitForEnd(0ms)) << "\n"
                                      << logText();
        ASSERT_EQ(pressRecordKey(), 0);
        take = waitForTake();
        ASSERT_FALSE(take.empty()) << "no take began\n" << logText();
        ASSERT_TRUE(waitUntil([&] { return fs::exists(take / "screen.mov"); })) << logText();
        std::this_thread::sleep_for(1500ms);
        mirvo->signal(SIGTERM);
        const std::optional<int> ended = mirvo->waitForEnd();
        ASSERT_TRUE(ended && WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0)
            << describeStatus(ended) << "\n"
            << logText();
    }
    ASSERT_FALSE(metaOf(take).is_null()) << "the take was left unfinished\n" << logText();
    EXPECT_NO_THROW(SessionBundle::load(take));

    const auto again = startMirvo();
    ASSERT_TRUE(again->running()) << describeStatus(again->waitForEnd(0ms)) << "\n" << logText();
    std::optional<std::vector<Row>> rows;
    EXPECT_TRUE(waitUntil([&] {
        const Accessible app = applicationOf(again->pid());
        rows = app ? libraryRowsOf(app.get()) : std::nullopt;
        return rows && rows->size() == 1;
    })) << describeRows(rows)
        << "\n"
        << logText();
}

// Selecting a recording prepares its preview, then shows the edit; the keys play and step it; a
// recording whose master is damaged says so in the pane and nothing else goes wrong.
TEST_F(MirvoEndToEnd, ThePreviewPreparesPlaysStepsAndSaysWhatFailed) {
    if (const std::string missing = missingPrograms({"xdotool", "ffmpeg"}); !missing.empty())
        GTEST_SKIP() << "needs " << missing;
    // Large enough that its proxy takes a moment to build, so the preparing state can be seen,
    // and long enough that a slow build (the sanitizers') still pauses and resumes it before it
    // has played to its end.
    testing::BundleSpec spec;
    spec.width = 1280;
    spec.height = 720;
    spec.duration = 40;
    // Made first, so that the library lists it as the older recording.
    const fs::path broken = writeBundle(m_home->sessions / "2025-03-07T14-05-09Z.mirvo", "Broken");
    writeText(broken / "screen.mov", std::string(100000, 'x'));
    const fs::path good = m_home->sessions / "2025-03-08T09-30-00Z.mirvo";
    SessionBundle written = testing::writeSyntheticBundle(good, spec);
    written.meta.title = "Preview demo";
    written.writeMetadata();

    const auto mirvo = startMirvo();
    ASSERT_TRUE(mirvo->running()) << describeStatus(mirvo->waitForEnd(0ms)) << "\n" << logText();

    // The newest recording is selected at start: preparing first, then its edit.
    bool sawPreparing = false;
    std::optional<PaneView> view;
    const bool ready = waitUntil(
        [&] {
            const Accessible app = applicationOf(mirvo->pid());
            view = app ? paneOf(app.get()) : std::nullopt;
            sawPreparing |= view && view->preparing;
            return view && !view->preparing && view->times.size() == 2 &&
                   view->times[1] != "0:00.0" && fs::exists(good / "proxy.mp4");
        },
        kExportPatience);
    ASSERT_TRUE(ready) << describePane(view) << "\n" << logText();
    EXPECT_TRUE(sawPreparing) << "\"Preparing preview\u2026\" never showed";
    EXPECT_EQ(view->times[0], "0:00.0");
    EXPECT_EQ(view->button, "Play");

    // The edit is on the screen: the picture is not black.
    const Accessible app = applicationOf(mirvo->pid());
    const Accessible picture =
        findNode(app.get(), [](AtspiAccessible* node) { return nameOf(node) == "Preview"; });
    ASSERT_TRUE(picture);
    const std::optional<QRect> area = screenRectOf(picture.get());
    ASSERT_TRUE(area);
    const fs::path shot = m_folder / "preview.png";
    ASSERT_EQ(s_desktop->run("ffmpeg -loglevel error -y -f x11grab -video_size 1280x720 -i " +
                             s_desktop->display() + " -frames:v 1 " + shot.string()),
              0);
    const QImage screen(QString::fromStdString(shot.string()));
    const QColor middle = screen.pixelColor(area->center());
    EXPECT_GT(middle.lightness(), 40) << "the middle of the picture is black";

    // A click on the picture plays it and gives it the keys; Space pauses and plays again.
    const QPoint centre = area->center();
    ASSERT_EQ(s_desktop->run("xdotool mousemove " + std::to_string(centre.x()) + " " +
                             std::to_string(centre.y()) + " click 1"),
              0);
    const auto paneNow = [&] {
        const Accessible now = applicationOf(mirvo->pid());
        view = now ? paneOf(now.get()) : std::nullopt;
        return view;
    };
    EXPECT_TRUE(waitUntil([&] { return paneNow() && view->button == "Pause"; }))
        << describePane(view);
    ASSERT_EQ(s_desktop->run("xdotool key space"), 0);
    EXPECT_TRUE(waitUntil([&] { return paneNow() && view->button == "Play"; }))
        << describePane(view);
    const std::string paused = view ? view->times.at(0) : "";
    ASSERT_EQ(s_desktop->run("xdotool key space"), 0);
    EXPECT_TRUE(waitUntil([&] {
        return paneNow() && view->button == "Pause" && view->times.at(0) != paused;
    })) << describePane(view);

    // An arrow steps one frame: playback stops and the hint names the frame.
    ASSERT_EQ(s_desktop->run("xdotool key Right"), 0);
    EXPECT_TRUE(waitUntil([&] {
        return paneNow() && view->button == "Play" && !view->hint.empty();
    })) << describePane(view);

    // The damaged recording, opened from the command line: the pane says what went wrong.
    Child second({MIRVO_EXECUTABLE, broken.string()}, environment("x11"), log());
    second.waitForEnd();
    EXPECT_TRUE(waitUntil([&] {
        if (!paneNow()) return false;
        return std::any_of(view->texts.begin(), view->texts.end(), [](const std::string& t) {
            return t.find("screen.mov") != std::string::npos;
        });
    })) << describePane(view);
    EXPECT_FALSE(fs::exists(broken / "proxy.mp4"));
    ASSERT_TRUE(mirvo->running()) << describeStatus(mirvo->waitForEnd(0ms)) << "\n" << logText();
}

}  // namespace
}  // namespace mirvo::app
