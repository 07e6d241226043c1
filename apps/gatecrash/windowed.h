#pragma once
// The game in a window: SDL2 window, GL ES 3 renderer and audio output around GameApp.
class GameApp;

// True when a window can open here (a display, or SDL told to render offscreen).
bool displayAvailable();
// Runs the app in a window until the player quits or the run ends. With --screenshot it renders
// offscreen when there is no display, steps fixed frame times, saves the frame at --at and exits.
int runWindowed(GameApp& app);
