// Texts filled again and again (an event's description, a binding's value) keep
// the room they grew instead of going back to the heap each time.
#pragma once

namespace vexmon {

// Empties a QString or QByteArray, keeping its room when nothing else shares it.
template <typename Text>
void emptyKeepingRoom(Text& text)
{
    if (text.isDetached()) {
        text.resize(0);
    } else {
        text.clear();
    }
}

}  // namespace vexmon
