#pragma once

// Whether a pass of the mirroring loop captures a shared application
// window, from whether the window is shown (neither minimised nor
// invisible). A window that appears is captured only after 8 skipped
// passes (it may still be drawing itself); one that disappears is skipped
// for about 60 passes, then captured anyway so the receiver does not wait
// for ever.
class WindowVisibility {
public:
    // One pass; true when this pass captures. Updates visible().
    bool pass(bool shown);

    bool visible() const { return m_visible; }
    int counter() const { return m_counter; }

private:
    bool m_visible = false;
    int m_counter = 0;
};
