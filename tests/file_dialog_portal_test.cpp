// The desktop portal's file chooser on a private D-Bus: a small portal of the test's own answers as the real one
// does (a Request object's Response signal, a moment after the call), and the shell's chooser is driven through
// its start and poll. The user's own session bus is never touched: GTestDBus points the process at its bus.
#include "shell/file_dialog_portal.h"

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// GoogleTest finds this by argument-dependent lookup, so it stands outside the unnamed namespace
// below. A failed comparison then prints a word such as Cancelled in place of raw bytes.
void PrintTo(DialogAnswer answer, std::ostream* out)
{
    // Indexed by the enumerator's numeric value, so the names must keep the order of DialogAnswer;
    // a new enumerator needs its name here, or the index runs past the end.
    static const char* const names[] = {"Pending", "Picked", "Cancelled", "Unavailable", "NotLocal"};
    *out << names[static_cast<int>(answer)];
}

namespace {

// One dbus-daemon for the whole run; DBUS_SESSION_BUS_ADDRESS names it from here on.
class PrivateBus : public ::testing::Environment {
public:
    // GoogleTest calls this before the first test, so the bus address is in the environment before
    // a FakePortal or the chooser looks for it.
    void SetUp() override
    {
        bus = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(bus);
    }
    void TearDown() override
    {
        g_test_dbus_down(bus);
        g_object_unref(bus);
    }
    GTestDBus* bus = nullptr;
};
::testing::Environment* const g_bus = ::testing::AddGlobalTestEnvironment(new PrivateBus);

// Only what method dispatch needs: the arguments of OpenFile and SaveFile must match the tuple
// HandleCall unpacks. Response is not declared, as emitting a signal does not consult this
// description. Settings is here just so that an object without FileChooser can be registered.
const char kXml[] =
    "<node>"
    " <interface name='org.freedesktop.portal.FileChooser'>"
    "  <method name='OpenFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "   <arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "  <method name='SaveFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "   <arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    " </interface>"
    " <interface name='org.freedesktop.portal.Request'><method name='Close'/></interface>"
    " <interface name='org.freedesktop.portal.Settings'><method name='Read'/></interface>"
    "</node>";

// What the test's portal does when asked.
enum class Portal {
    Answers,       // replies with the request's handle, then the Response signal a moment later
    AnswersFirst,  // the Response signal before the reply: only a chooser already listening hears it
    OwnPath,       // as an older portal: a handle of its own choosing, not the one the token names
    StaysUp,       // replies, and leaves its dialog up until it is closed
    NeverReplies,  // the call itself gets no reply
    NoFileChooser, // owns the name, but has no FileChooser interface
};

// One recorded OpenFile or SaveFile call. Copying a Call copies the options pointer without taking
// a reference; the single reference belongs to the FakePortal that recorded it.
struct Call {
    std::string method, parent, title, handle;
    GVariant* options = nullptr;
};

// org.freedesktop.portal.Desktop on the private bus, served from a thread of its own.
class FakePortal {
public:
    // Returns only once the serving thread owns the portal's name, so a test may start the chooser
    // on the next line. The context and loop are made before the thread because Serve uses both.
    FakePortal(Portal mode, guint32 code, std::string uri) : mode(mode), code(code), uri(std::move(uri))
    {
        context = g_main_context_new();
        loop = g_main_loop_new(context, FALSE);
        std::promise<void> ready;
        thread = std::thread([this, &ready] { Serve(ready); });
        ready.get_future().get();
    }

    ~FakePortal()
    {
        // Quitting goes through the context because the loop runs on the other thread. The join
        // must come before the rest: until Serve ends it still uses the loop and context, and
        // HandleCall may still add to calls.
        g_main_context_invoke(context, [](gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop));
                                                          return G_SOURCE_REMOVE; }, loop);
        thread.join();
        g_main_loop_unref(loop);
        g_main_context_unref(context);
        for (Call& call : calls)
            g_variant_unref(call.options);
    }

    // The copies share their options with this object, so they may be read only while the
    // FakePortal is alive.
    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

    std::vector<std::string> Closed()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return closed;
    }

private:
    // The body of the serving thread: connects, registers the object, takes the name, runs the
    // loop until the destructor quits it, then undoes all this in the same thread.
    void Serve(std::promise<void>& ready)
    {
        // GDBus delivers an object's calls in the context that was the thread's default at
        // registration. Pushing ours first makes HandleCall run here, inside the loop below, and
        // not in the test's thread.
        g_main_context_push_thread_default(context);
        // A connection of its own, not GLib's shared one, gives the portal a separate unique name
        // and lets it be closed with each FakePortal.
        bus = g_dbus_connection_new_for_address_sync(
            std::getenv("DBUS_SESSION_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        info = g_dbus_node_info_new_for_xml(kXml, nullptr);
        const char* interface = mode == Portal::NoFileChooser ? "org.freedesktop.portal.Settings"
                                                              : "org.freedesktop.portal.FileChooser";
        // The object is registered before the name is requested, so a caller that finds the name
        // owned also finds the object there.
        Register("/org/freedesktop/portal/desktop", interface);
        GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "RequestName",
                                                      g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u),
                                                      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                                                      nullptr);
        g_variant_unref(owned);
        // Releases the constructor. A call that arrives before the loop starts waits in the
        // context until it does.
        ready.set_value();
        g_main_loop_run(loop);

        // An invocation has to be finished with a return, which also frees it. The calls held back
        // by NeverReplies are therefore answered with an error while the connection is still open.
        for (GDBusMethodInvocation* call : unanswered)
            g_dbus_method_invocation_return_dbus_error(call, "org.freedesktop.DBus.Error.Failed", "gone");
        // Waits for the bus to confirm, so the name is free again when the destructor returns and
        // the next FakePortal can take it.
        GVariant* released = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                         "org.freedesktop.DBus", "ReleaseName",
                                                         g_variant_new("(s)", "org.freedesktop.portal.Desktop"),
                                                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
                                                         nullptr, nullptr);
        g_variant_unref(released);
        for (guint id : objects)
            g_dbus_connection_unregister_object(bus, id);
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
        g_dbus_node_info_unref(info);
        g_main_context_pop_thread_default(context);
    }

    // Serves both the portal's main object and each request object; the ids are kept so that Serve
    // can unregister them at the end.
    void Register(const std::string& path, const char* interface)
    {
        static const GDBusInterfaceVTable vtable = {HandleCall, nullptr, nullptr, {}};
        objects.push_back(g_dbus_connection_register_object(bus, path.c_str(),
                                                            g_dbus_node_info_lookup_interface(info, interface),
                                                            &vtable, this, nullptr, nullptr));
    }

    // Handles the calls of every registered object, always on the serving thread. Close is told
    // apart by its name; anything else is taken for OpenFile or SaveFile, which have the same
    // signature.
    static void HandleCall(GDBusConnection*, const gchar* sender, const gchar* path, const gchar*,
                           const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                           gpointer data)
    {
        auto* self = static_cast<FakePortal*>(data);
        if (g_strcmp0(method, "Close") == 0) {
            std::lock_guard<std::mutex> lock(self->mutex);
            // Recorded before the reply goes out, so a caller that has its reply can already find
            // the path in Closed().
            self->closed.push_back(path);
            g_dbus_method_invocation_return_value(invocation, nullptr);
            return;
        }
        Call call;
        call.method = method;
        const gchar *parent = nullptr, *title = nullptr;
        // "&s" lends strings that live as long as parameters, hence the copies into the Call.
        // "@a{sv}" gives a new reference, which the destructor releases.
        g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &call.options);
        call.parent = parent;
        call.title = title;
        // Where the real portal puts the request: the caller's unique name without ':' and with '_' for '.'.
        const gchar* token = "none";
        g_variant_lookup(call.options, "handle_token", "&s", &token);
        // Skips the leading colon. A sender ":1.7" with the token "t" becomes "1_7", and the
        // handle ends in "/request/1_7/t".
        std::string caller = sender + 1;
        for (char& c : caller)
            c = c == '.' ? '_' : c;
        call.handle = "/org/freedesktop/portal/desktop/request/" + caller + "/" +
                      (self->mode == Portal::OwnPath ? "chosen_by_portal" : token);
        self->peer = sender;
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            self->calls.push_back(call);
        }
        // Leaves before a request object exists: the call is recorded, but nothing is returned or
        // signalled.
        if (self->mode == Portal::NeverReplies) {
            self->unanswered.push_back(invocation);
            return;
        }
        // The request object must exist before the caller learns its handle, since the caller may
        // call Close on it as soon as the reply arrives.
        self->Register(call.handle, "org.freedesktop.portal.Request");
        self->pendingHandle = call.handle;
        // The signal and the reply go out on one connection and arrive in the order sent, so the
        // answer really does come first.
        if (self->mode == Portal::AnswersFirst)
            Respond(self);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", call.handle.c_str()));
        if (self->mode == Portal::Answers || self->mode == Portal::OwnPath) {
            // The timer is attached to the portal's own context, so Respond runs on the serving
            // thread. 50 ms puts the signal clearly after the reply. StaysUp sets no timer, so its
            // dialog gets no answer.
            GSource* later = g_timeout_source_new(50);
            g_source_set_callback(later, Respond, self, nullptr);
            g_source_attach(later, self->context);
            g_source_unref(later);
        }
    }

    // Called directly for AnswersFirst and as a timer callback otherwise; G_SOURCE_REMOVE makes
    // the timer fire once.
    static gboolean Respond(gpointer data)
    {
        auto* self = static_cast<FakePortal*>(data);
        GVariantBuilder results;
        g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
        // With no uri the results are an empty dictionary, with no "uris" key at all, as the cases
        // for codes 1 and 2 need.
        if (!self->uri.empty()) {
            const gchar* uris[] = {self->uri.c_str(), nullptr};
            g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(uris, -1));
        }
        // Sent to the caller alone, from the path of its request. g_variant_new takes over the
        // builder's contents, so the builder needs no clearing.
        g_dbus_connection_emit_signal(self->bus, self->peer.c_str(), self->pendingHandle.c_str(),
                                      "org.freedesktop.portal.Request", "Response",
                                      g_variant_new("(ua{sv})", self->code, &results), nullptr);
        return G_SOURCE_REMOVE;
    }

    // mode, code and uri are set before the thread starts and do not change afterwards, so both
    // threads may read them without the lock.
    Portal mode;
    guint32 code;
    std::string uri;
    GMainContext* context;
    GMainLoop* loop;
    std::thread thread;
    GDBusConnection* bus = nullptr;
    GDBusNodeInfo* info = nullptr;
    std::vector<guint> objects;
    std::vector<GDBusMethodInvocation*> unanswered;
    // The latest request only, used by Respond. Touched on the serving thread alone, so no lock is
    // needed.
    std::string peer, pendingHandle;
    // Guards calls and closed, which the serving thread fills while a test reads them.
    std::mutex mutex;
    std::vector<Call> calls;
    std::vector<std::string> closed;
};

// The frame loop's side: woken by the chooser, then it polls.
std::mutex g_wakeMutex;
std::condition_variable g_woken;
// Counts under g_wakeMutex, so a wake-up that comes before Answer begins to wait is still seen.
int g_wakeUps = 0;

void WakeUp()
{
    std::lock_guard<std::mutex> lock(g_wakeMutex);
    g_wakeUps++;
    g_woken.notify_all();
}

// Gives each test a wake-up callback, a known parent window and a count of zero, and stops any
// dialog the test left open.
class PortalChooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetPortalWakeUp(WakeUp);
        SetPortalParentWindow("x11:4a00007");
        ResetWakeUps();
    }
    void TearDown() override { StopPortalFileDialog(); }

    // Needed before each further start in one test: a count left from the last dialog would make
    // Answer poll at once, before the new answer is in.
    void ResetWakeUps()
    {
        std::lock_guard<std::mutex> lock(g_wakeMutex);
        g_wakeUps = 0;
    }

    // The answer once the chooser has woken the frame loop; Pending if it did not within `limit`.
    DialogAnswer Answer(std::string& picked, std::chrono::milliseconds limit = 5s)
    {
        std::unique_lock<std::mutex> lock(g_wakeMutex);
        if (!g_woken.wait_for(lock, limit, [] { return g_wakeUps > 0; }))
            return DialogAnswer::Pending;
        // The lock is dropped before polling, so the chooser's code never runs while the mutex
        // WakeUp needs is held.
        lock.unlock();
        return PollPortalFileDialog(picked);
    }
};

// Returns the whole byte array, including a trailing zero byte, so a test can check that the
// terminator was sent. A missing key or another type gives "(none)".
std::string Bytes(GVariant* options, const char* key)
{
    GVariant* value = g_variant_lookup_value(options, key, G_VARIANT_TYPE_BYTESTRING);
    if (!value)
        return "(none)";
    gsize size = 0;
    const char* bytes = static_cast<const char*>(g_variant_get_fixed_array(value, &size, 1));
    std::string text(bytes, size);
    g_variant_unref(value);
    return text;
}

// Returns the value in GVariant's text form without type annotations: a string comes back in
// quotes, as 'a.txt', and a boolean as true. That lets nested filters be compared as one string.
std::string Printed(GVariant* options, const char* key)
{
    GVariant* value = g_variant_lookup_value(options, key, nullptr);
    if (!value)
        return "(none)";
    gchar* text = g_variant_print(value, FALSE);
    std::string printed = text;
    g_free(text);
    g_variant_unref(value);
    return printed;
}

} // namespace

TEST_F(PortalChooser, AnswersBecomeAPathOrARefusal)
{
    struct Case {
        const char* what;
        Portal mode;
        guint32 code;
        const char* uri;
        DialogAnswer answer;
        const char* path;
    } cases[] = {
        {"a file, escaped", Portal::Answers, 0, "file:///home/%E4%BD%9C%E5%AE%B6/%E5%8E%9F%E7%A8%BF%20%E4%B8%80.txt",
         DialogAnswer::Picked, "/home/作家/原稿 一.txt"},
        {"an answer before the reply", Portal::AnswersFirst, 0, "file:///tmp/%E5%8E%9F%E7%A8%BF.md",
         DialogAnswer::Picked, "/tmp/原稿.md"},
        {"a file named by localhost", Portal::Answers, 0, "file://localhost/tmp/a.md", DialogAnswer::Picked,
         "/tmp/a.md"},
        {"a handle the portal chose", Portal::OwnPath, 0, "file:///tmp/b.txt", DialogAnswer::Picked, "/tmp/b.txt"},
        {"cancelled", Portal::Answers, 1, "", DialogAnswer::Cancelled, ""},
        {"another machine's file", Portal::Answers, 0, "file://elsewhere/tmp/a.txt", DialogAnswer::NotLocal, ""},
        {"not a file", Portal::Answers, 0, "sftp://host/home/a.txt", DialogAnswer::NotLocal, ""},
        {"the portal gave up", Portal::Answers, 2, "", DialogAnswer::Unavailable, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new portal for each row; it is destroyed at the end of the pass, after the dialog has
        // been stopped.
        FakePortal portal(c.mode, c.code, c.uri);
        ResetWakeUps();
        ASSERT_TRUE(StartPortalFileDialog(false, "ファイルを開く", "/tmp"));
        std::string picked;
        EXPECT_EQ(Answer(picked), c.answer);
        EXPECT_EQ(picked, c.path);
        StopPortalFileDialog();
    }
}

TEST_F(PortalChooser, TheCallCarriesWhatTheDialogShows)
{
    // Code 1 cancels both dialogs. Only what they asked for matters here, and the portal must
    // outlive the checks because the calls' options belong to it.
    FakePortal portal(Portal::Answers, 1, "");
    std::string folder = g_get_tmp_dir();
    // The save path has to be split: with a temporary folder of "/tmp", the name sent is "原稿.txt"
    // and the folder "/tmp" plus a zero byte.
    ASSERT_TRUE(StartPortalFileDialog(true, "名前を付けて保存", folder + "/原稿.txt"));
    std::string picked;
    ASSERT_EQ(Answer(picked), DialogAnswer::Cancelled);
    ResetWakeUps();
    // Starts without a stop in between: a dialog whose answer has been polled no longer blocks the
    // next one.
    ASSERT_TRUE(StartPortalFileDialog(false, "ファイルを開く", folder, FileKind::Dictionary)); // the settings' 参照…
    ASSERT_EQ(Answer(picked), DialogAnswer::Cancelled);

    std::vector<Call> calls = portal.Calls();
    ASSERT_EQ(calls.size(), 2u);
    const Call& save = calls[0];
    EXPECT_EQ(save.method, "SaveFile");
    EXPECT_EQ(save.parent, "x11:4a00007");
    EXPECT_EQ(save.title, "名前を付けて保存");
    EXPECT_EQ(Printed(save.options, "modal"), "true");
    EXPECT_EQ(Printed(save.options, "filters"),
              "[('テキスト (*.txt, *.md)', [(0, '*.txt'), (0, '*.md')]), ('すべてのファイル', [(0, '*')])]");
    EXPECT_EQ(Printed(save.options, "current_name"), "'原稿.txt'");
    EXPECT_EQ(Bytes(save.options, "current_folder"), folder + std::string(1, '\0'));
    // The token names the request the chooser listened on before it called.
    const gchar* token = "";
    ASSERT_TRUE(g_variant_lookup(save.options, "handle_token", "&s", &token));
    EXPECT_TRUE(g_str_has_suffix(save.handle.c_str(), (std::string("/") + token).c_str())) << save.handle;

    const Call& open = calls[1];
    EXPECT_EQ(open.method, "OpenFile");
    EXPECT_EQ(open.title, "ファイルを開く");
    EXPECT_EQ(Printed(open.options, "current_name"), "(none)");
    EXPECT_EQ(Printed(open.options, "filters"),
              "[('辞書 (*.yml, *.yaml)', [(0, '*.yml'), (0, '*.yaml')]), ('すべてのファイル', [(0, '*')])]");
    EXPECT_EQ(Bytes(open.options, "current_folder"), folder + std::string(1, '\0'));
    // Each request needs its own token, or its handle would be the same as the earlier one's.
    EXPECT_NE(Printed(open.options, "handle_token"), Printed(save.options, "handle_token"));
}

TEST_F(PortalChooser, WithoutAPortalTheAnswerComesBeforeTheCallCouldTimeOut)
{
    for (bool nameOwned : {false, true}) {
        SCOPED_TRACE(nameOwned ? "no FileChooser interface" : "nobody owns the name");
        std::unique_ptr<FakePortal> portal;
        if (nameOwned)
            portal = std::make_unique<FakePortal>(Portal::NoFileChooser, 0, "");
        ResetWakeUps();
        // The start succeeds in both passes; the absence of a portal is reported later, through
        // the poll. The second pass also shows that the first Unavailable did not rule out further
        // attempts.
        ASSERT_TRUE(StartPortalFileDialog(false, "ファイルを開く", ""));
        std::string picked;
        // The portal's time limit is 5 s: an answer within half of it was not a timeout.
        EXPECT_EQ(Answer(picked, 2500ms), DialogAnswer::Unavailable);
    }
}

TEST_F(PortalChooser, NoBusMeansTheWindowsOwnChooser)
{
    // Copied, because the pointer from getenv may no longer be valid once the variable is changed
    // below.
    std::string address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string savedRuntime = runtime ? runtime : "";
    gchar* empty = g_dir_make_tmp("brevita-runtime-XXXXXX", nullptr);

    // No address and no bus socket: nothing to ask, and no bus is launched for us.
    g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
    g_setenv("XDG_RUNTIME_DIR", empty, TRUE);
    EXPECT_FALSE(StartPortalFileDialog(false, "ファイルを開く", ""));

    // An address nobody listens on.
    std::string missing = std::string("unix:path=") + empty + "/bus";
    g_setenv("DBUS_SESSION_BUS_ADDRESS", missing.c_str(), TRUE);
    // Here there is an address to try, so the start returns true and the failed connection comes
    // back as an answer, unlike the immediate refusal above.
    EXPECT_TRUE(StartPortalFileDialog(false, "ファイルを開く", ""));
    std::string picked;
    EXPECT_EQ(Answer(picked, 2500ms), DialogAnswer::Unavailable);

    // The environment belongs to the whole process: later tests need the private bus address
    // again, both for FakePortal and for the chooser.
    g_setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), TRUE);
    if (runtime)
        g_setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), TRUE);
    else
        g_unsetenv("XDG_RUNTIME_DIR");
    g_rmdir(empty);
    g_free(empty);
}

TEST_F(PortalChooser, OneDialogAtATimeAndClosedWithTheProgram)
{
    FakePortal portal(Portal::StaysUp, 0, "");
    ASSERT_TRUE(StartPortalFileDialog(false, "ファイルを開く", ""));
    auto up = [&] { return !portal.Calls().empty(); };
    // Waits up to 5 s, in steps of 10 ms, for the call to reach the portal. Stopping earlier could
    // leave no request to close.
    for (auto until = std::chrono::steady_clock::now() + 5s; !up() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(up());
    std::string picked;
    EXPECT_EQ(PollPortalFileDialog(picked), DialogAnswer::Pending);
    // Refused because the first dialog is still up.
    EXPECT_FALSE(StartPortalFileDialog(false, "ファイルを開く", ""));

    StopPortalFileDialog();
    // Exactly one Close, on the handle the portal gave out. It is checked straight after the stop,
    // so StopPortalFileDialog must not return before the portal has handled the Close.
    EXPECT_EQ(portal.Closed(), std::vector<std::string>{portal.Calls()[0].handle});
}

// Keep this test last: GoogleTest runs a suite's tests in the order they are defined unless told
// to shuffle, and after this one the chooser refuses to start for the rest of the process.
TEST_F(PortalChooser, APortalThatNeverRepliesIsGivenUpOn)
{
    FakePortal portal(Portal::NeverReplies, 0, "");
    ASSERT_TRUE(StartPortalFileDialog(false, "ファイルを開く", ""));
    std::string picked;
    // The wait is twice the chooser's 5 s limit, so the answer seen is the chooser giving up and
    // not this wait running out.
    EXPECT_EQ(Answer(picked, 10s), DialogAnswer::Unavailable);
    EXPECT_EQ(portal.Calls().size(), 1u);
    // Not asked again in this run: the window's own chooser opens at once from now on.
    EXPECT_FALSE(StartPortalFileDialog(false, "ファイルを開く", ""));
    // Still one call, so the refusal was decided without asking the portal again.
    EXPECT_EQ(portal.Calls().size(), 1u);
}
