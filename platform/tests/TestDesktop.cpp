#include "TestDesktop.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace mirvo::testing {

namespace {

constexpr char kUnset[] = "\x01";

pid_t spawnProcess(const std::vector<std::string>& argv, const std::filesystem::path& log,
                   int extraFd = -1) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // Child: a process group of its own, so that its helpers stop with it.
    ::setpgid(0, 0);
    const int devNull = ::open("/dev/null", O_RDONLY);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (devNull >= 0) ::dup2(devNull, 0);
    if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
    }
    if (extraFd >= 0 && extraFd != 3) ::dup2(extraFd, 3);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

// One virtual card with room for both screens. No input devices are looked for: the tests drive
// the pointer and keys through XTEST, and the machine's own devices are none of the test's.
constexpr char kDummyConfig[] = R"(Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
EndSection
Section "Device"
  Identifier "d"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "m"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "1920x1080" 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync
EndSection
Section "Screen"
  Identifier "s"
  Device "d"
  Monitor "m"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3840 2160
  EndSubSection
EndSection
)";

}  // namespace

TestDesktop::TestDesktop(Options options) {
    char tmpl[] = "/tmp/mirvo-desktop.XXXXXX";
    if (!::mkdtemp(tmpl)) {
        m_why = "cannot create a scratch folder";
        return;
    }
    m_dir = tmpl;
    const auto setEnv = [this](const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        m_savedEnv.emplace_back(name, old ? old : kUnset);
        ::setenv(name, value.c_str(), 1);
    };
    // Daemons and clients write their state under the scratch folder, not the user's home.
    setEnv("XDG_RUNTIME_DIR", m_dir.string());
    setEnv("XDG_CONFIG_HOME", (m_dir / "config").string());
    setEnv("XDG_CACHE_HOME", (m_dir / "cache").string());
    setEnv("XDG_DATA_HOME", (m_dir / "data").string());
    setEnv("GSETTINGS_BACKEND", "memory");
    setEnv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    // Without a bus address GLib would autolaunch a bus that outlives the test.
    setEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (m_dir / "bus").string());
    if (options.pulseAudio) {
        setEnv("PULSE_SERVER", "unix:" + (m_dir / "pulse" / "native").string());
        setEnv("PULSE_COOKIE", (m_dir / "pulse-cookie").string());
    }

    const auto displayFile = m_dir / "display";
    const int fd = ::open(displayFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string what;
    std::vector<std::string> server = serverCommand(options, what);
    // The abstract socket stays on: without it a second server started meanwhile takes the same
    // display number, unlinking this one's socket file, and this server's clients lose it (and
    // clients, which try the abstract name first, would reach a server holding it). No
    // reset when the last client leaves: it would put the pointer back in the middle and drop the
    // root window's properties between two commands of a test.
    server.insert(server.end(), {"-displayfd", "3", "-nolisten", "tcp", "-noreset"});
    server.insert(server.end(), options.serverArgs.begin(), options.serverArgs.end());
    m_serverPid =
        spawnProcess(server, m_dir / (options.twoScreens ? "xorg.out.log" : "xvfb.log"), fd);
    m_pids.push_back(m_serverPid);
    ::close(fd);
    if (!waitFor("test -s " + displayFile.string(), what, m_serverPid)) return;
    std::ifstream in(displayFile);
    std::string number;
    in >> number;
    m_display = ":" + number;
    setEnv("DISPLAY", m_display);
    if (options.twoScreens) {
        arrangeTwoScreens();
        if (!ok()) return;
    }

    if (options.windowManager) {
        m_pids.push_back(spawnProcess({"openbox", "--sm-disable"}, m_dir / "openbox.log"));
        if (!waitFor("xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'",
                     "openbox (are the openbox and x11-utils packages installed?)"))
            return;
        if (!windowManagerFrames())
            m_why = "openbox started but did not take a window that was shown (see " +
                    (m_dir / "openbox.log").string() + ")";
    }
    if (options.accessibility) {
        m_pids.push_back(spawnProcess(
            {"dbus-daemon", "--session", "--address=unix:path=" + (m_dir / "bus").string(),
             "--nofork", "--nopidfile"},
            m_dir / "dbus.log"));
        if (!waitFor("test -S " + (m_dir / "bus").string(),
                     "a D-Bus session bus (is the dbus package installed?)"))
            return;
        m_pids.push_back(
            spawnProcess({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately", "--a11y=1"},
                         m_dir / "atspi.log"));
        if (!waitFor("xprop -root AT_SPI_BUS | grep -q unix:",
                     "the accessibility bus (is the at-spi2-core package installed?)"))
            return;
    }
    if (options.pulseAudio) startPulseAudio(options.microphone);
}

std::vector<std::string> TestDesktop::serverCommand(const Options& options,
                                                    std::string& what) const {
    if (options.twoScreens) {
        const auto config = m_dir / "dummy.conf";
        std::ofstream(config) << kDummyConfig;
        what =
            "Xorg with the dummy driver (are xserver-xorg-core and xserver-xorg-video-dummy "
            "installed, and may this user start Xorg?)";
        return {"Xorg", "-config", config.string(), "-logfile", (m_dir / "Xorg.log").string()};
    }
    what = "Xvfb (is the xvfb package installed?)";
    return {"Xvfb", "-screen", "0",
            std::to_string(options.width) + "x" + std::to_string(options.height) + "x24"};
}

void TestDesktop::arrangeTwoScreens() {
    // The dummy driver's second output has no mode of its own until it is given one.
    const std::string log = " >>" + (m_dir / "xrandr.log").string() + " 2>&1";
    if (run("xrandr --addmode DUMMY1 1280x1024" + log) != 0 ||
        run("xrandr --output DUMMY0 --mode 1920x1080 --pos 0x1024 --primary"
            " --output DUMMY1 --mode 1280x1024 --pos 300x0" +
            log) != 0)
        m_why =
            "could not arrange the dummy driver's two screens with xrandr (is the "
            "x11-xserver-utils package installed?)";
}

void TestDesktop::startPulseAudio(bool microphone) {
    std::vector<std::string> server = {"pulseaudio",
                                       "--daemonize=no",
                                       "--system=false",
                                       "--exit-idle-time=-1",
                                       "-n",
                                       "--use-pid-file=no",
                                       "--log-target=stderr",
                                       "--load=module-native-protocol-unix auth-anonymous=1",
                                       "--load=module-null-sink sink_name=sysout rate=48000 "
                                       "sink_properties=device.description=SystemOut"};
    if (microphone) {
        server.insert(server.end(),
                      {"--load=module-null-sink sink_name=micsink rate=44100 channels=1 "
                       "sink_properties=device.description=MicFeed",
                       "--load=module-remap-source master=micsink.monitor source_name=mic "
                       "source_properties=device.description=FakeMic",
                       "--load=module-sine sink=micsink frequency=440"});
    }
    m_pids.push_back(spawnProcess(server, m_dir / "pulseaudio.log"));
    if (!waitFor("pactl info", "PulseAudio (are pulseaudio and pulseaudio-utils installed?)"))
        return;
    run("pactl set-default-sink sysout");
    if (microphone) run("pactl set-default-source mic");
    std::vector<std::string> monitors = {"sysout.monitor"};
    if (microphone) monitors.push_back("micsink.monitor");
    keepTicking(monitors);
}

void TestDesktop::keepTicking(const std::vector<std::string>& monitors) {
    // A null sink without a low-latency reader renders in 2 s blocks, so that a new recording
    // would get its first samples late: readers at 20 ms keep the sinks ticking, and one short
    // read of each warms them up.
    for (const std::string& monitor : monitors)
        m_pids.push_back(
            spawnProcess({"parec", "-d", monitor, "--latency-msec=20", "--raw", "/dev/null"},
                         m_dir / "keeper.log"));
    for (const std::string& monitor : monitors)
        run("parec -d " + monitor +
            " --latency-msec=20 --raw 2>/dev/null | head -c 3840 "
            ">/dev/null");
}

int TestDesktop::addOutput(const std::string& name, const std::string& description) {
    const std::filesystem::path index = m_dir / (name + ".module");
    // The names are the test's own: plain words, no quoting needed.
    if (run("pactl load-module module-null-sink sink_name=" + name +
            " sink_properties=device.description=" + description + " > " + index.string()) != 0)
        return -1;
    int module = -1;
    std::ifstream(index) >> module;
    keepTicking({name + ".monitor"});
    return module;
}

TestDesktop::~TestDesktop() {
    for (auto it = m_pids.rbegin(); it != m_pids.rend(); ++it) {
        ::kill(-*it, SIGTERM);
        ::kill(*it, SIGTERM);
    }
    for (pid_t pid : m_pids) ::waitpid(pid, nullptr, 0);
    if (m_reserved >= 0) {
        // What the killed server left behind goes, unless another server has since taken it.
        const std::string number = m_display.substr(1);
        const std::string lockFile = "/tmp/.X" + number + "-lock";
        pid_t owner = -1;
        std::ifstream(lockFile) >> owner;
        if (owner == m_stoppedServer) {
            ::unlink(("/tmp/.X11-unix/X" + number).c_str());
            ::unlink(lockFile.c_str());
        }
        ::close(m_reserved);
    }
    for (auto it = m_savedEnv.rbegin(); it != m_savedEnv.rend(); ++it) {
        if (it->second == kUnset)
            ::unsetenv(it->first.c_str());
        else
            ::setenv(it->first.c_str(), it->second.c_str(), 1);
    }
    std::error_code ignored;
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
}

int TestDesktop::run(const std::string& shellCommand) const {
    const int status = std::system(shellCommand.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t TestDesktop::spawn(const std::vector<std::string>& argv) {
    const pid_t pid = spawnProcess(argv, m_dir / "spawned.log");
    m_pids.push_back(pid);
    return pid;
}

void TestDesktop::stop(pid_t pid) {
    for (auto it = m_pids.begin(); it != m_pids.end(); ++it) {
        if (*it != pid) continue;
        ::kill(-pid, SIGTERM);
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        m_pids.erase(it);
        return;
    }
}

void TestDesktop::stopServer() {
    if (m_serverPid < 0) return;
    const pid_t server = m_serverPid;
    m_serverPid = -1;
    m_pids.erase(std::find(m_pids.begin(), m_pids.end(), server));
    // Keeps the display number from the next server that starts on this machine, so that clients
    // of the stopped one find nothing there: a socket bound to the display's abstract name, never
    // listening, refuses them and makes a new server pick another number. A server stopped
    // politely would give up its lock file and name before this socket could take the name, and a
    // server starting meanwhile (tests run side by side) could take the number; killed, it leaves
    // its lock file, which its unreaped zombie keeps looking alive until the name is held.
    ::kill(-server, SIGKILL);
    ::kill(server, SIGKILL);
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(server), &info, WEXITED | WNOWAIT);
    m_reserved = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + m_display.substr(1);
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    ::bind(m_reserved, reinterpret_cast<const sockaddr*>(&address),
           static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size()));
    ::waitpid(server, nullptr, 0);
    m_stoppedServer = server;
}

bool TestDesktop::windowManagerFrames() {
    // The manager names itself on the root before it has finished starting, and a window shown in
    // that gap can be left unmapped and unmanaged for good. Show a window of our own until the
    // manager puts a frame around it: from then on it takes the windows that tests show.
    xcb_connection_t* c = xcb_connect(m_display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 16, 16, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_window_t frame = XCB_NONE;
    for (int i = 0; i < 400 && frame == XCB_NONE; ++i) {
        // A map request the manager lost is not answered: ask again now and then.
        if (i % 20 == 0) xcb_map_window(c, probe);
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, probe), nullptr);
        if (tree && tree->parent != screen->root) frame = tree->parent;
        std::free(tree);
        if (frame == XCB_NONE) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    xcb_destroy_window(c, probe);
    // Tests look at the screen and the manager's lists at once: wait until the frame is gone too.
    for (int i = 0; i < 400 && frame != XCB_NONE; ++i) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, frame), nullptr);
        const bool gone = tree == nullptr;
        std::free(tree);
        if (gone) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    xcb_disconnect(c);
    return frame != XCB_NONE;
}

bool TestDesktop::waitFor(const std::string& shellCondition, const std::string& what,
                          pid_t watched) {
    const std::string quiet = "(" + shellCondition + ") >/dev/null 2>&1";
    for (int i = 0; i < 200; ++i) {
        if (std::system(quiet.c_str()) == 0) return true;
        // A program that could not start (not installed, refused) is not waited for in vain. It
        // is left unreaped, for the destructor's wait.
        siginfo_t info{};
        if (watched > 0 &&
            ::waitid(P_PID, static_cast<id_t>(watched), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == watched)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    m_why = "could not start " + what;
    return false;
}

}  // namespace mirvo::testing
