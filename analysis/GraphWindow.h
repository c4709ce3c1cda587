#pragma once
// The graph window of a video: frame, view and document. The view hosts the data display dialog of
// the video's channel data (made by the data subsystem; until it is given one the window is empty),
// keeps it the size of its client area, and remembers where the window was for the next one (the
// settings group "Graphing").
#include "platform/framework/ChildFrame.h"
#include "platform/framework/Document.h"
#include "platform/framework/View.h"
#include "core/FollowedVideo.h"
#include "core/FrameLink.h"

#include <QPointer>
#include <QRect>

class CGraphDoc : public fw::Document {
    Q_OBJECT
public:
    using fw::Document::Document;
    // Nothing of its own to keep.
    bool saveModified() override { return true; }
};

class CGraphFrame : public fw::ChildFrame {
    Q_OBJECT
public:
    using fw::ChildFrame::ChildFrame;

protected:
    void closeEvent(QCloseEvent* event) override;
};

class CGraphView : public fw::View, public VideoFollower {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 155;

    explicit CGraphView(QWidget* parent = nullptr);

    // The hosted dialog (the view takes it as its child) and the video it shows the data of.
    void setHostedDialog(QWidget* dialog);
    QWidget* hostedDialog() const { return m_dialog; }
    void setFollowedVideo(PlaybackViewLink* video) { m_video = video; }
    PlaybackViewLink* followedVideo() const override { return m_video; }

    // Puts the frame where the last graph window was; without a saved place it takes the hosted
    // dialog's size where it stands.
    void RestorePlacement();
    // As the window goes: its place is saved unless it is maximised.
    void OnDestroy();

    // The saved place: left, top, right and bottom in the MDI client; empty when none was saved.
    static QRect SavedRect();
    static void SaveRect(const QRect& leftTopRightBottom);

    void onActivateView(bool activate, fw::View* activated, fw::View* deactivated) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_dialog;
    QSize m_dialogSize;
    FollowedVideo m_video;
};
