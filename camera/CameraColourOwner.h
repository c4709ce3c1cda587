#pragma once
// The camera window as the owner of a colour adjustment dialog: the dialog's requests become its
// recorder's colour operations; the region to balance on is chosen in the window.
#include "video/ColorAdjust.h"

class CCameraRecorder;
class CCameraView;

class CCameraColourOwner : public ColorAdjustOwner {
public:
    explicit CCameraColourOwner(CCameraView& view) : m_view(view) {}

    bool GetColorDisplay() const override;
    void SetColorDisplay(bool on) override;
    int GetDepthFormat() const override;
    void SetDepthFormat(int code) override;
    bool GetFiltering() const override;
    // The camera does its own smoothing: nothing to switch.
    void SetFiltering(bool) override {}
    colorlib::Matrix GetMatrix(int which) const override;
    void SetMatrix(const colorlib::Matrix& m) override;
    // The camera's own rows are what a file holds.
    colorlib::Matrix fileRows(const colorlib::Matrix& working) const override { return working; }
    colorlib::Matrix workingRows(const colorlib::Matrix& file) const override { return file; }
    void ScaleMatrix(float p0, float p1, float p2, colorlib::Matrix& rows) override;
    void SetWhiteBalance(int red, int green, int blue) override;
    int WhiteBalanceRegion(const QRect& region, int means[3]) override;
    void SetRegionSelectMode(bool on) override;
    QRect selectedRegion() const override;
    bool referenceFromClr() const override { return false; }
    std::vector<Preset> colorPresets() const override;
    // No video file: the coefficients are proposed under the camera's label.
    QString videoPath() const override;
    bool isCameraOwner() const override { return true; }

private:
    // The window's recorder of the moment; none once it left its chain.
    CCameraRecorder* recorder() const;

    CCameraView& m_view;
};
