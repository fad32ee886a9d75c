#pragma once

// The lifetime of the process-wide managers: making a Managers makes them, in start-up
// order (diagnostic log, event bus, settings, auto-reply lists, port list, quick commands),
// and destroying it first waits until every data-file save handed in is written, then frees
// them in reverse; so the window's quit (title bar, SIGTERM, SIGINT) and the command-line
// modes write their pending saves before the program ends. The port list is made with the
// services its entries need (the auto-reply list lookup and the script-log files), wired to
// the managers made before it. The managers start empty; start-up loads them.
//
// The program keeps one for its whole run; a test makes a fresh one for each test that
// needs clean managers.
class Managers {
public:
    Managers();
    ~Managers();
    Managers(const Managers &) = delete;
    Managers &operator=(const Managers &) = delete;

    // The start-up steps on the managers, strictly one after the other: diagnostic log,
    // settings (data folder), auto-reply lists, port list and its activity timer, quick
    // commands. The auto-reply lists come before the port list: a port entry resolves its
    // list by name while it is read. A step that fails is logged with "MDATA" and the later
    // steps still run. The window and the headless program start the same way.
    static void runStartup();
};
