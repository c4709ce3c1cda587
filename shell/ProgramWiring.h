#pragma once
// Plugs the built subsystems into the application: the document kinds they open and the
// control-panel pages they provide. The program calls it before start-up; so do tests that want
// the program as it ships.
class CTavroApp;

void RegisterSubsystems(CTavroApp& app);
