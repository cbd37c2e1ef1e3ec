// Starts the built mirvo executable on a private headless desktop with a home folder of its own
// and reads its window as a screen reader would, through the accessibility bus.
#include <atspi/atspi.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSettings>
#include <QString>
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

#include "app/model/Permissions.h"
#include "platform/tests/TestDesktop.h"
#include "render/tests/fixtures/SyntheticBundle.h"

extern char** environ;

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous for a sanitizer build on a busy machine; the waits end as soon as the condition holds.
constexpr auto kPatience = 30s;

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

std::optional<std::vector<Row>> rowsOfList(AtspiAccessible* app, const std::string& listName) {
    const Accessible list =
        findNode(app, [&](AtspiAccessible* node) { return nameOf(node) == listName; });
    if (!list) return std::nullopt;
    std::unique_ptr<AtspiTable, GObjectUnref> table(atspi_accessible_get_table_iface(list.get()));
    if (!table) return std::nullopt;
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

// One desktop for all the tests of this process: the accessibility library connects to the bus
// of the first and keeps that connection for the process's life. Each test has a home and a
// runtime folder of its own, so that its mirvo is the one instance there.
class MirvoEndToEnd : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        testing::TestDesktop::Options options;
        options.accessibility = true;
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
        rows = app ? rowsOfList(app.get(), "Recordings") : std::nullopt;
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
        rows = app ? rowsOfList(app.get(), "Recordings") : std::nullopt;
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

// A Wayland session cannot be recorded: the window says what to do about it.
TEST_F(MirvoEndToEnd, WaylandSessionShowsTheHint) {
    Child mirvo({MIRVO_EXECUTABLE}, environment("wayland"), log());
    const std::string hint = PermissionMonitor::kWaylandHint.toStdString();
    std::string seen;
    const bool shown = waitUntil([&] {
        if (!mirvo.running()) return true;
        const Accessible app = applicationOf(mirvo.pid());
        if (!app) return false;
        seen.clear();
        return findNode(app.get(), [&](AtspiAccessible* node) {
                   for (const std::string& word : wordsOf(node)) {
                       if (word.empty()) continue;
                       seen += " \"" + word + "\"";
                       if (word == hint) return true;
                   }
                   return false;
               }) != nullptr;
    });
    ASSERT_TRUE(mirvo.running()) << describeStatus(mirvo.waitForEnd(0ms)) << "\n" << logText();
    EXPECT_TRUE(shown) << "what the window says:" << seen << "\n" << logText();
}

}  // namespace
}  // namespace mirvo::app
