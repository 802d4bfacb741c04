// Lets a program that drives the display from outside (the windowed tests,
// the GUI monkey) learn when everything it sent has been handled and drawn,
// instead of waiting for a guessed time.
//
// Switched on by the environment variable TK_INPUT_SYNC=1 (and only on an X
// display). The program then owns an unmapped window named
// "tk-input-sync <pid>" below the root. The driver sends it a client message
// of type _TK_INPUT_SYNC carrying a number N after its input; once the
// program has dispatched every event that came before, has no posted message
// and no idle work left and has drawn every damaged window, it writes N into
// the window's property _TK_INPUT_SYNC_DONE. The toolkit's animations are off
// then, so that a drawn frame shows the final state.
#pragma once

namespace tk::ui {

// At the toolkit's start, before the first event is dispatched.
void InstallInputSync();
// From the idle handler, after posted messages and idle work: answers a
// pending request when nothing is left to do; true when it answered one.
bool AnswerInputSyncWhenIdle();
// When the program has left its event loop: its window goes, so that a
// driver waiting for an answer sees the program answers nothing more
// (the rest of its ending may take long, a leak check among it).
void EndInputSync();

}  // namespace tk::ui
