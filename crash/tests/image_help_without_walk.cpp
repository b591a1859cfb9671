// A library named IMAGEHLP.DLL that lacks the stack walk's entry points: loaded in place of the
// system's, it makes the crash reporter walk the frame chain itself.
extern "C" __declspec(dllexport) int ImageHelpWithoutWalk() { return 0; }
