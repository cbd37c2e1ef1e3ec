#pragma once
// A private headless desktop for one test: its own X server (Xvfb on a free display, or Xorg with
// the dummy driver for two screens), a window manager and, when asked, a D-Bus session bus with the
// accessibility bus and an audio server. The process's DISPLAY and bus addresses point at it while
// it lives (each ctest test is a process of its own); every process it started is stopped and its
// scratch folder removed when it goes.
//
//   TestDesktop desktop;
//   if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
//   desktop.run("xdotool click 1");
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace mirvo::testing {

class TestDesktop {
  public:
    struct Options {
        int width = 1920, height = 1080;
        // Two screens in place of one of width x height: the primary, 1920x1080 at (0, 1024), and
        // a 1280x1024 one above it at (300, 0). Xvfb offers a single monitor, so this runs Xorg
        // with the dummy driver (xserver-xorg-core, xserver-xorg-video-dummy) and xrandr.
        bool twoScreens = false;
        bool windowManager = true;
        bool accessibility = false;  // a session bus and the accessibility bus
        // A PulseAudio server: the null sink "sysout" is the default output (its monitor is the
        // system audio, 48 kHz stereo) and "mic" the default input, a steady 440 Hz tone, 44.1 kHz
        // mono, paced in real time.
        // Both capture in real time from their first sample. With microphone false the server
        // has no input but the monitors.
        bool pulseAudio = false;
        bool microphone = true;
        std::vector<std::string> serverArgs;  // more arguments for the X server
    };

    TestDesktop() : TestDesktop(Options{}) {}
    explicit TestDesktop(Options options);
    ~TestDesktop();
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    // False when a piece could not start (a program missing); whyNot() then says which.
    bool ok() const { return m_why.empty(); }
    const std::string& whyNot() const { return m_why; }
    const std::string& display() const { return m_display; }  // such as ":3"
    const std::filesystem::path& folder() const { return m_dir; }

    // Runs a shell command in the desktop's environment and waits; returns its exit status.
    int run(const std::string& shellCommand) const;
    // Starts a program in the background; it is killed when the desktop goes (or by stop()).
    pid_t spawn(const std::vector<std::string>& argv);
    void stop(pid_t pid);
    // With pulseAudio: one more output, a null sink named `name` described as `description`, kept
    // rendering in real time as the desktop's own are (see startPulseAudio). Answers the index of
    // its module (for "pactl unload-module"), or -1 when it could not be loaded.
    int addOutput(const std::string& name, const std::string& description);
    // Stops the X server alone, as a crashing server would go: clients see their connections
    // break, and no server answers on the display while the desktop lives.
    void stopServer();

  private:
    // The X server the options ask for and its own arguments; `what` names it for whyNot().
    std::vector<std::string> serverCommand(const Options& options, std::string& what) const;
    void arrangeTwoScreens();
    void startPulseAudio(bool microphone);
    // Keeps null sinks' monitors read at 20 ms and waits for their first samples.
    void keepTicking(const std::vector<std::string>& monitors);
    // Whether the window manager frames a window shown now (waits up to ten seconds).
    bool windowManagerFrames();
    // Polls the condition; gives up early when `watched` (a process of ours) has exited.
    bool waitFor(const std::string& shellCondition, const std::string& what, pid_t watched = -1);

    std::filesystem::path m_dir;
    std::string m_display;
    std::string m_why;
    pid_t m_serverPid = -1;
    int m_reserved = -1;  // holds the display number once the server is stopped
    pid_t m_stoppedServer = -1;
    std::vector<pid_t> m_pids;
    std::vector<std::pair<std::string, std::string>> m_savedEnv;  // name, old value ("\x01" unset)
};

}  // namespace mirvo::testing
