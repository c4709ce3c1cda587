#pragma once
// What the camera windows and the automatic download ask of the Record page: choosing a rate, a
// size, a shutter or a trigger percentage as if picked on the page, and its recording buttons.
// The page implements it; the frame answers with the page while it exists.
class RecordPageLink {
public:
    virtual ~RecordPageLink() = default;

    // Selects the entry of that value in the page's list and applies it to the cameras.
    virtual void selectRate(int fps) = 0;
    // Selects the list's entry at that position, when the list has it and it is slower than the
    // rate the cameras take now, and applies it; a camera is never made faster by it.
    virtual void slowToRateEntry(int index) = 0;
    virtual void selectResolution(int width, int height) = 0;
    virtual void selectShutter(int exposureNs) = 0;
    // Writes the percentage into the page's field and applies it.
    virtual void setTriggerPercent(int percent) = 0;
    // The page's Record, Trigger Stop and Stop buttons.
    virtual void Record() = 0;
    virtual void TriggerStop() = 0;
    virtual void Stop() = 0;
    // The page's "Additional Settings" button.
    virtual void AdditionalSettings() = 0;
    // Closes the playbacks a camera change would overwrite, asking first where the option says:
    // -1 none to close, 1 closed, 0 kept (the change is cancelled).
    virtual int ConfirmDiscardPlayback() = 0;
    // Readies what a recording with data needs, once while the page lives, when data recording is
    // on: the board found, the acquisition windows made hidden, the live display cleared.
    virtual void ReinitDaqControls() = 0;
};
