// SDL's Web Audio output calls its mixer through dynCall(signature, function, arguments). This
// emscripten includes that helper only when asked with a '$dynCall' setting, whose '$' the build's
// shell takes for a variable; the helper is one line over the function table.
var dynCall = function (sig, ptr, args) { return getWasmTableEntry(ptr).apply(null, args || []); };
