#pragma once

// Kinds of event on the application's event bus.
enum class MEventType {
    show_recv,   // {"id": entry id}: new display text waits in the entry
    show_search, // int: character position of the current search match
    update_list, // no data: the port list's cards need a rebuild
    update_right, // QString: id of the entry brought to the front, opened or closed
    update_all,  // no data: the main page rebuilds its whole view
    update_autoreply, // no data: the auto-reply lists were changed and saved
};
