// Brevita Article Proofreading on Windows: Win32 window, Direct3D 11 rendering.
#include "file_dialog_win32.h"
#include "display_scale.h"
#include "fonts.h"
#include "frame_pacing.h"
#include "ini_file.h"

#include "client/api_key.h"
#include "client/app_dirs.h"
#include "client/no_dumps.h"
#include "screen/state/check_worker.h"
#include "screen/actions/manuscript_files.h"
#include "screen/main_window.h"
#include "screen/leaves/style.h"

#include <d3d11.h>
#include <imgui.h>
#include <imgui_impl_dx11.h>
#include <imgui_impl_win32.h>
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

static ID3D11Device* g_pd3dDevice = nullptr;
static ID3D11DeviceContext* g_pd3dDeviceContext = nullptr;
static IDXGISwapChain* g_pSwapChain = nullptr;
static ID3D11RenderTargetView* g_mainRenderTargetView = nullptr;
static HWND g_hwnd = nullptr;

static bool CreateDeviceD3D(HWND hWnd);
static void CleanupDeviceD3D();
static void CreateRenderTarget();
static void CleanupRenderTarget();
static LRESULT WINAPI WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Runs on the worker thread: a posted message wakes the frame loop's wait.
static void WakeUpFrameLoop()
{
    PostMessageW(g_hwnd, WM_APP, 0, 0);
}

// The window's first size grows with the scale, as far as the monitor's free area allows.
static void WindowSizeForScale(float scale, int& width, int& height)
{
    width = static_cast<int>(1280 * scale);
    height = static_cast<int>(800 * scale);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    POINT corner = {100, 100};
    if (GetMonitorInfoW(MonitorFromPoint(corner, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        // (std::min) in parentheses: Visual C++'s windows.h defines a min macro.
        width = (std::min)(width, static_cast<int>(monitor.rcWork.right - monitor.rcWork.left) - 100);
        height = (std::min)(height, static_cast<int>(monitor.rcWork.bottom - monitor.rcWork.top) - 100);
    }
}

int main(int, char**)
{
    KeepOutOfCrashDumps(); // before the key is read
    std::string storedKey = GetApiKey();
    if (!storedKey.empty())
        SetApiKeyBuffer(storedKey);

    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_CLASSDC;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1)); // the program's icon (its resources), in the title bar
    wc.lpszClassName = L"BrevitaProofApp";
    RegisterClassExW(&wc);
    // The manifest makes the program per-monitor DPI aware: sizes here are the monitor's real pixels.
    float scale = DisplayScale();
    int width = 0, height = 0;
    WindowSizeForScale(scale, width, height);
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"Brevita Article Proofreading (Rev2)", WS_OVERLAPPEDWINDOW,
                                100, 100, width, height, nullptr, nullptr, wc.hInstance, nullptr);
    g_hwnd = hwnd;

    if (!CreateDeviceD3D(hwnd)) {
        CleanupDeviceD3D();
        UnregisterClassW(wc.lpszClassName, wc.hInstance);
        return 1;
    }
    ShowWindow(hwnd, SW_SHOWDEFAULT);
    UpdateWindow(hwnd);
    DragAcceptFiles(hwnd, TRUE);

    ScreenState screen; // the screen's one state, for as long as the window lives
    CreateScreenContext(screen);
    // imgui.ini lives with the key (app_dirs.h), written owner-only by us (ini_file.h).
    std::string iniPath = IniFilePath();
    MakePrivateDirs(CurrentAppDirs().config);
    LoadIniFile(iniPath);
    // The file to open, from the wide command line: main's argv carries only what the code page can spell.
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::string file = argv && argc > 1 ? Utf8FromWide(argv[1]) : "";
    LocalFree(argv);
    StartFiles(file.empty() ? nullptr : file.c_str());
    SetFileDialog(SystemFileDialog);
    SetUiScale(scale);
    ImGui_ImplWin32_Init(hwnd);
    ImGui_ImplDX11_Init(g_pd3dDevice, g_pd3dDeviceContext);
    LoadFonts();
    SetCheckWakeUp(WakeUpFrameLoop);

    bool done = false;
    while (!done) {
        // Sleep until something can change what the window shows; a minimised window draws nothing.
        int wait = IsIconic(hwnd) ? -1 : MillisecondsUntilNextFrame();
        if (wait != 0)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, wait < 0 ? INFINITE : static_cast<DWORD>(wait),
                                      QS_ALLINPUT);
        // The wide forms, as the window class is: through the ANSI ones a typed character that the system's code
        // page lacks (any Japanese on a Western Windows, 𠮷 or an emoji on a Japanese one) arrives as "?".
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0U, 0U, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            InputArrived();
            if (msg.message == WM_QUIT)
                done = true;
        }
        if (FilesCloseApproved())
            done = true;
        if (done)
            continue;
        if (IsIconic(hwnd)) {
            HandOverDraft(); // no frame comes until it is restored
            continue;
        }

        ImGui_ImplDX11_NewFrame();
        ImGui_ImplWin32_NewFrame();
        ImGui::NewFrame();
        DrawMainWindow(screen);
        ImGui::Render();
        SaveIniFileWhenAsked(iniPath);
        static std::string title;
        if (WindowTitle() != title)
            SetWindowTextW(hwnd, WideFromUtf8(title = WindowTitle()).c_str());
        const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        g_pd3dDeviceContext->OMSetRenderTargets(1, &g_mainRenderTargetView, nullptr);
        g_pd3dDeviceContext->ClearRenderTargetView(g_mainRenderTargetView, clear);
        ImGui_ImplDX11_RenderDrawData(ImGui::GetDrawData());
        g_pSwapChain->Present(1, 0);
        FrameDrawn();
    }

    FinishFiles(); // the draft, written a last time
    ImGui_ImplDX11_Shutdown();
    ImGui_ImplWin32_Shutdown();
    SaveIniFile(iniPath);
    ImGui::DestroyContext();

    CleanupDeviceD3D();
    DestroyWindow(hwnd);
    UnregisterClassW(wc.lpszClassName, wc.hInstance);
    // Only now: a process that ends with its device still alive may stall in the graphics driver's own clean-up.
    ExitIfChecksRunning();
    return 0;
}

static bool CreateDeviceD3D(HWND hWnd)
{
    DXGI_SWAP_CHAIN_DESC sd = {};
    sd.BufferCount = 2;
    sd.BufferDesc.Width = 0;
    sd.BufferDesc.Height = 0;
    sd.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    sd.BufferDesc.RefreshRate.Numerator = 60;
    sd.BufferDesc.RefreshRate.Denominator = 1;
    sd.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
    sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    sd.OutputWindow = hWnd;
    sd.SampleDesc.Count = 1;
    sd.SampleDesc.Quality = 0;
    sd.Windowed = TRUE;
    sd.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;

    const D3D_FEATURE_LEVEL levels[2] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_0};
    D3D_FEATURE_LEVEL obtained;
    if (D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, levels, 2, D3D11_SDK_VERSION,
                                      &sd, &g_pSwapChain, &g_pd3dDevice, &obtained, &g_pd3dDeviceContext) != S_OK)
        return false;
    CreateRenderTarget();
    return true;
}

static void CleanupDeviceD3D()
{
    CleanupRenderTarget();
    if (g_pd3dDeviceContext) {
        // Nothing may still point at the objects that go away.
        g_pd3dDeviceContext->ClearState();
        g_pd3dDeviceContext->Flush();
    }
    if (g_pSwapChain) {
        g_pSwapChain->Release();
        g_pSwapChain = nullptr;
    }
    if (g_pd3dDeviceContext) {
        g_pd3dDeviceContext->Release();
        g_pd3dDeviceContext = nullptr;
    }
    if (g_pd3dDevice) {
        g_pd3dDevice->Release();
        g_pd3dDevice = nullptr;
    }
}

static void CreateRenderTarget()
{
    ID3D11Texture2D* backBuffer = nullptr;
    g_pSwapChain->GetBuffer(0, IID_PPV_ARGS(&backBuffer));
    if (backBuffer) {
        g_pd3dDevice->CreateRenderTargetView(backBuffer, nullptr, &g_mainRenderTargetView);
        backBuffer->Release();
    }
}

static void CleanupRenderTarget()
{
    if (g_mainRenderTargetView) {
        g_mainRenderTargetView->Release();
        g_mainRenderTargetView = nullptr;
    }
}

static LRESULT WINAPI WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (ImGui_ImplWin32_WndProcHandler(hWnd, msg, wParam, lParam))
        return 1;
    switch (msg) {
    case WM_SIZE:
        if (g_pd3dDevice && wParam != SIZE_MINIMIZED) {
            CleanupRenderTarget();
            g_pSwapChain->ResizeBuffers(0, LOWORD(lParam), HIWORD(lParam), DXGI_FORMAT_UNKNOWN, 0);
            CreateRenderTarget();
        }
        return 0;
    case WM_DPICHANGED:
        // Moved to a monitor of another scale: redraw at its scale, in the size Windows suggests for it.
        if (ImGui::GetCurrentContext()) {
            float scale = ScaleOverride(std::getenv("BREVITA_SCALE"));
            SetUiScale(scale > 0.0f ? scale : ScaleForDpi(HIWORD(wParam)));
        }
        if (const RECT* suggested = reinterpret_cast<const RECT*>(lParam))
            SetWindowPos(hWnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xfff0) == SC_KEYMENU) // no window menu on Alt
            return 0;
        break;
    case WM_DROPFILES: {
        HDROP drop = reinterpret_cast<HDROP>(wParam);
        UINT length = DragQueryFileW(drop, 0, nullptr, 0); // the first file, as one manuscript is open at a time
        std::wstring path(length + 1, L'\0');
        if (length > 0 && DragQueryFileW(drop, 0, &path[0], length + 1) == length)
            OpenDroppedFile(Utf8FromWide(path.c_str()));
        DragFinish(drop);
        return 0;
    }
    case WM_CLOSE:
        if (!FilesMayClose())
            return 0; // it asks first: the edits have nowhere else to go
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hWnd, msg, wParam, lParam);
}
