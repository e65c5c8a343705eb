// The desktop's Open and Save dialogs through the XDG desktop portal (GDBus), for the screen's file actions.
#include "file_dialog_portal.h"

#include <gio/gio.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

static const char kPortal[] = "org.freedesktop.portal.Desktop";
static const char kPortalPath[] = "/org/freedesktop/portal/desktop";
static const char kRequest[] = "org.freedesktop.portal.Request";
// Time the portal has to put its dialog up, its own start included; after that the window's chooser opens.
static const int kAnswerMs = 5000;
static const char kFilters[] = "[('テキスト (*.txt, *.md)', [(uint32 0, '*.txt'), (uint32 0, '*.md')]),"
                               " ('すべてのファイル', [(uint32 0, '*')])]";
static const char kDictionaryFilters[] = "[('辞書 (*.yml, *.yaml)', [(uint32 0, '*.yml'), (uint32 0, '*.yaml')]),"
                                         " ('すべてのファイル', [(uint32 0, '*')])]";

static std::string g_parent;
static void (*g_wakeUp)() = nullptr;

// One request at a time: its worker, what ends it, and its answer.
static std::thread g_worker;
static GMainContext* g_context = nullptr; // the worker's loop
static GCancellable* g_cancel = nullptr;  // the deadline passed, or the program is closing
static std::mutex g_lock;
static DialogAnswer g_answer = DialogAnswer::Unavailable; // guarded by g_lock, as is g_picked
static std::string g_picked;
static unsigned g_requests = 0;
// A portal that let its deadline pass is not asked again in this run: each chooser would wait for it anew.
static std::atomic<bool> g_portalHung{false};

struct Ask {
    bool save;
    FileKind kind;
    std::string title, start, parent, token;
};

struct Response {
    bool arrived = false;
    guint32 code = 2;
    std::string uri;
};

void SetPortalParentWindow(const std::string& handle)
{
    g_parent = handle;
}

void SetPortalWakeUp(void (*wakeUp)())
{
    g_wakeUp = wakeUp;
}

// The desktop session's bus. None is launched for us: a bus started here would have no portal on it.
static std::string SessionBusAddress()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return "";
    std::string socket = std::string(runtime) + "/bus";
    if (!g_file_test(socket.c_str(), G_FILE_TEST_EXISTS))
        return "";
    gchar* escaped = g_dbus_address_escape_value(socket.c_str());
    std::string found = std::string("unix:path=") + escaped;
    g_free(escaped);
    return found;
}

static void Store(GObject*, GAsyncResult* result, gpointer out)
{
    *static_cast<GAsyncResult**>(out) = G_ASYNC_RESULT(g_object_ref(result));
}

// Runs the worker's loop until the call storing into `result` has finished (or was cancelled).
static GAsyncResult* Await(GMainContext* context, GAsyncResult*& result)
{
    while (!result)
        g_main_context_iteration(context, TRUE);
    return result;
}

static GVariant* Call(GDBusConnection* bus, GMainContext* context, GCancellable* cancel, const char* name,
                      const char* path, const char* interface, const char* method, GVariant* parameters,
                      const char* replyType, GError** error)
{
    GAsyncResult* result = nullptr;
    g_dbus_connection_call(bus, name, path, interface, method, parameters, G_VARIANT_TYPE(replyType),
                           G_DBUS_CALL_FLAGS_NONE, kAnswerMs, cancel, Store, &result);
    GVariant* reply = g_dbus_connection_call_finish(bus, Await(context, result), error);
    g_object_unref(result);
    return reply;
}

// Whether the portal runs, or the bus can start it.
static bool PortalOnBus(GDBusConnection* bus, GMainContext* context, GCancellable* cancel, GError** error)
{
    GVariant* owned = Call(bus, context, cancel, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kPortal), "(b)", error);
    if (!owned)
        return false;
    gboolean found = FALSE;
    g_variant_get(owned, "(b)", &found);
    g_variant_unref(owned);
    if (found)
        return true;
    GVariant* names = Call(bus, context, cancel, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "ListActivatableNames", nullptr, "(as)", error);
    if (!names)
        return false;
    const gchar** list = nullptr;
    g_variant_get(names, "(^a&s)", &list);
    for (const gchar** name = list; name && *name && !found; name++)
        found = g_strcmp0(*name, kPortal) == 0;
    g_free(list);
    g_variant_unref(names);
    return found;
}

static void OnResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                       GVariant* parameters, gpointer data)
{
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})")))
        return;
    auto* response = static_cast<Response*>(data);
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &response->code, &results);
    const gchar** uris = nullptr;
    if (g_variant_lookup(results, "uris", "^a&s", &uris) && uris && uris[0])
        response->uri = uris[0];
    g_free(uris);
    g_variant_unref(results);
    response->arrived = true;
}

static guint Subscribe(GDBusConnection* bus, const std::string& path, Response& response)
{
    return g_dbus_connection_signal_subscribe(bus, kPortal, kRequest, "Response", path.c_str(), nullptr,
                                              G_DBUS_SIGNAL_FLAGS_NONE, OnResponse, &response, nullptr);
}

static GVariant* Options(const Ask& ask)
{
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(ask.token.c_str()));
    g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
    g_variant_builder_add(&options, "{sv}", "filters", g_variant_new_parsed(ask.kind == FileKind::Dictionary ? kDictionaryFilters : kFilters));
    // Open starts in a folder; Save starts at a file's name in its folder. The folder is bytes ending in NUL.
    std::string folder = ask.start;
    if (ask.save && !ask.start.empty()) {
        gchar* name = g_path_get_basename(ask.start.c_str());
        gchar* parent = g_path_get_dirname(ask.start.c_str());
        g_variant_builder_add(&options, "{sv}", "current_name", g_variant_new_string(name));
        folder = parent;
        g_free(name);
        g_free(parent);
    }
    if (!folder.empty() && g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR))
        g_variant_builder_add(&options, "{sv}", "current_folder", g_variant_new_bytestring(folder.c_str()));
    return g_variant_builder_end(&options);
}

// A chosen URI as a local path; anything but a file on this machine is refused.
static DialogAnswer LocalPath(const std::string& uri, std::string& path)
{
    gchar* host = nullptr;
    gchar* file = g_filename_from_uri(uri.c_str(), &host, nullptr);
    bool local = file && (!host || g_strcmp0(host, "localhost") == 0);
    if (local)
        path = file;
    g_free(file);
    g_free(host);
    return local ? DialogAnswer::Picked : DialogAnswer::NotLocal;
}

static gboolean Expire(gpointer cancel)
{
    g_cancellable_cancel(G_CANCELLABLE(cancel));
    return G_SOURCE_REMOVE;
}

static void Unavailable(const char* why, GError* error)
{
    const char* detail = !error ? "" : g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ? "no answer in time"
                                                                                                : error->message;
    std::fprintf(stderr, "BrevitaProof: the desktop's file chooser did not answer (%s%s%s); using the window's own\n",
                 why, *detail ? ": " : "", detail);
}

// The request on the worker thread, from connecting to the bus to the dialog's answer.
static DialogAnswer Run(const Ask& ask, const std::string& address, GMainContext* context, GCancellable* cancel,
                        std::string& picked)
{
    GSource* deadline = g_timeout_source_new(kAnswerMs);
    g_source_set_callback(deadline, Expire, cancel, nullptr);
    g_source_attach(deadline, context);

    GError* error = nullptr;
    GAsyncResult* connected = nullptr;
    g_dbus_connection_new_for_address(address.c_str(),
                                      static_cast<GDBusConnectionFlags>(
                                          G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                      nullptr, cancel, Store, &connected);
    GDBusConnection* bus = g_dbus_connection_new_for_address_finish(Await(context, connected), &error);
    g_object_unref(connected);
    if (!bus) {
        Unavailable("no session bus", error);
        g_clear_error(&error);
        g_source_destroy(deadline);
        g_source_unref(deadline);
        return DialogAnswer::Unavailable;
    }

    DialogAnswer answer = DialogAnswer::Unavailable;
    Response response;
    guint subscription = 0;
    std::string handle;
    if (!PortalOnBus(bus, context, cancel, &error)) {
        Unavailable("no portal on the session bus", error);
    } else {
        // The reply's handle is known before the call: listen there first, so a quick answer is not missed.
        std::string sender = g_dbus_connection_get_unique_name(bus) + 1; // without the leading ':'
        for (char& c : sender)
            c = c == '.' ? '_' : c;
        handle = std::string(kPortalPath) + "/request/" + sender + "/" + ask.token;
        subscription = Subscribe(bus, handle, response);
        GVariant* reply = Call(bus, context, cancel, kPortal, kPortalPath, "org.freedesktop.portal.FileChooser",
                               ask.save ? "SaveFile" : "OpenFile",
                               g_variant_new("(ss@a{sv})", ask.parent.c_str(), ask.title.c_str(), Options(ask)),
                               "(o)", &error);
        if (!reply) {
            if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
                g_portalHung = true;
            Unavailable("the file chooser call failed", error);
            // A portal too slow to answer may still put its dialog up: it is closed rather than left behind.
            g_dbus_connection_call(bus, kPortal, handle.c_str(), kRequest, "Close", nullptr, nullptr,
                                   G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
        } else {
            const gchar* returned = nullptr;
            g_variant_get(reply, "(&o)", &returned);
            if (handle != returned) { // an older portal picks its own path
                g_dbus_connection_signal_unsubscribe(bus, subscription);
                handle = returned;
                subscription = Subscribe(bus, handle, response);
            }
            g_variant_unref(reply);
            // The dialog is up: the user takes as long as they like, until the program closes.
            g_source_destroy(deadline);
            while (!response.arrived && !g_cancellable_is_cancelled(cancel))
                g_main_context_iteration(context, TRUE);
            if (!response.arrived) {
                g_dbus_connection_call_sync(bus, kPortal, handle.c_str(), kRequest, "Close", nullptr, nullptr,
                                            G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr);
            } else if (response.code == 0) {
                answer = LocalPath(response.uri, picked);
            } else if (response.code == 1) {
                answer = DialogAnswer::Cancelled;
            } else {
                Unavailable("the portal ended the request", nullptr);
            }
        }
    }
    g_clear_error(&error);
    if (subscription)
        g_dbus_connection_signal_unsubscribe(bus, subscription);
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    g_source_destroy(deadline);
    g_source_unref(deadline);
    return answer;
}

static void Work(Ask ask, std::string address, GMainContext* context, GCancellable* cancel)
{
    g_main_context_push_thread_default(context);
    std::string picked;
    DialogAnswer answer = Run(ask, address, context, cancel, picked);
    g_main_context_pop_thread_default(context);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_answer = answer;
        g_picked = picked;
    }
    if (g_wakeUp)
        g_wakeUp();
}

static void Release()
{
    if (g_worker.joinable())
        g_worker.join();
    g_clear_object(&g_cancel);
    if (g_context)
        g_main_context_unref(g_context);
    g_context = nullptr;
}

bool StartPortalFileDialog(bool save, const std::string& title, const std::string& start, FileKind kind)
{
    std::string address = SessionBusAddress();
    if (address.empty() || g_portalHung)
        return false;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_answer == DialogAnswer::Pending)
            return false;
        g_answer = DialogAnswer::Pending;
        g_picked.clear();
    }
    Release(); // the last request's worker has answered
    g_context = g_main_context_new();
    g_cancel = g_cancellable_new();
    // The token names the request's object: letters, digits and '_' only.
    std::string token = "brevita" + std::to_string(++g_requests) + "_" + std::to_string(g_random_int());
    g_worker = std::thread(Work, Ask{save, kind, title, start, g_parent, token}, address, g_context, g_cancel);
    return true;
}

DialogAnswer PollPortalFileDialog(std::string& picked)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_answer == DialogAnswer::Picked)
        picked = g_picked;
    return g_answer;
}

void StopPortalFileDialog()
{
    if (g_cancel) {
        g_cancellable_cancel(g_cancel);
        g_main_context_wakeup(g_context);
    }
    Release();
}
