// The reference for start-up and memory: a bare SDL + OpenGL window that presents one frame and ends.
#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>
#include <ctime>

// Opens the window, clears it to black, swaps once and prints the monotonic clock in nanoseconds
// on standard error, so a caller that read the same clock before launch can subtract the two.
int main(int, char**)
{
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0)
        return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window = SDL_CreateWindow("bare", 100, 100, 1280, 800, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context)
        return 1;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    // Waits for the GL commands issued so far, so the time read next includes them.
    glFinish();
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "probe %lld first-frame\n", now.tv_sec * 1000000000LL + now.tv_nsec);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
