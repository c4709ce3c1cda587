#pragma once
// The feature editor as the tracking document drives it: a modeless list of the feature
// definitions whose changes come back through CAnalysisBasicDoc::OnFeaturesChanged and
// OnFeatureListUpdate.
#include "analysis/ElementRecords.h"
#include "analysis/FrameDataSet.h"

#include <vector>

class FeatureEditorLink {
public:
    virtual ~FeatureEditorLink() = default;

    // Whether the editor's window exists.
    virtual bool exists() const = 0;
    // One flag per row: selected.
    virtual std::vector<bool> selectedRows() const = 0;
    // The definitions as the user edited them (taken over on Apply).
    virtual CFrameDataSet<CFeatureDef> definitions() const = 0;
    virtual void rebuildColumns() = 0;
    // Hands the editor the definitions and limits and refills its list; with restoreSelection the
    // previous row selection is put back. Then selects the row of selectedFeature, sizes the
    // columns and shows the editor.
    virtual void refresh(const CFrameDataSet<CFeatureDef>& definitions, int maxFeatures, int maxAutoFeatures,
                         bool restoreSelection, int selectedFeature) = 0;
    // Selects the row of a feature.
    virtual void selectRow(int feature) = 0;
    // The document changed its definitions itself (the STrack page's locks, "On:" boxes, auto
    // feature and feature count): the list shows them, so that Apply does not undo them. Fields
    // the change left alone keep what the user edited and has not applied; the editor stays shown
    // or hidden as it was.
    virtual void follow(const CFrameDataSet<CFeatureDef>& definitions) = 0;
};
