#pragma once

// The lifetime of the process-wide managers: making a Managers makes them, in start-up
// order (diagnostic log, event bus, settings, auto-reply lists, port list, quick commands),
// and destroying it frees them in reverse. The port list is made with the services its
// entries need (the auto-reply list lookup and the script-log files), wired to the managers
// made before it. The managers start empty; start-up loads them.
//
// The program keeps one for its whole run; a test makes a fresh one for each test that
// needs clean managers.
class Managers {
public:
    Managers();
    ~Managers();
    Managers(const Managers &) = delete;
    Managers &operator=(const Managers &) = delete;
};
