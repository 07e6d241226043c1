#pragma once
// The game in a window: SDL2 window, GL ES 3 renderer and audio output around GameApp.
class GameApp;

// The default window height for a display whose usable height is `usableHeight` pixels (0:
// unknown): 90 % of it in steps of 16, within 480..1280.
int fittingWindowHeight(int usableHeight);
// True when a window can open here (a display, or SDL told to render offscreen).
bool displayAvailable();
// Runs the app in a window until the player quits or the run ends. With --screenshot it renders
// offscreen when there is no display, steps fixed frame times, saves the frame at --at and exits.
int runWindowed(GameApp& app);
