// The module tavro_tracking: the tracker's image work over OpenCV.
#include "analysis/imaging/OpenCvTrackImaging.h"

#include "analysis/imaging/TrackSearch.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

#include <map>
#include <new>

// Success gives the default Status; exceptions of any other type pass through to the caller.
TrackImaging::Status RunGuarded(const std::function<void()>& work)
{
    using Status = TrackImaging::Status;
    try {
        work();
        return {};
    } catch (const ImageLayerError& e) {
        return {Status::Failed, e.code()};
    } catch (const cv::Exception& e) {
        // The library's out-of-memory code becomes NoMemory; any other code is passed on with
        // Failed.
        return e.code == cv::Error::StsNoMem ? Status{Status::NoMemory, 0} : Status{Status::Failed, e.code};
    } catch (const std::bad_alloc&) {
        return {Status::NoMemory, 0};
    }
}

namespace {

class OpenCvTrackImaging final : public TrackImaging {
public:
    Status setImage(const uint8_t* grey, int width, int height, const uint8_t* table) override
    {
        return RunGuarded([&] {
            // The caller's buffers are wrapped, not copied: grey must hold height x width
            // contiguous bytes and table 256. LUT writes into m_image's own buffer, so neither
            // needs to outlive the call.
            const cv::Mat indices(height, width, CV_8UC1, const_cast<uint8_t*>(grey));
            const cv::Mat lut(1, 256, CV_8UC1, const_cast<uint8_t*>(table));
            cv::LUT(indices, lut, m_image);
        });
    }

    Status cutTemplate(int slot, int left, int top, int w, int h, bool& cut) override
    {
        cut = false;
        return RunGuarded([&] {
            // w and h are right minus left, so adding 1 gives the pixel count: left 10, w 4 covers
            // columns 10..14. The result is clipped to the image.
            const cv::Rect r = cv::Rect(left, top, w + 1, h + 1) & cv::Rect(0, 0, m_image.cols, m_image.rows);
            if (r.width <= 0 || r.height <= 0) {
                // A region wholly outside the image drops any earlier template for that slot and
                // leaves cut false.
                m_templates.erase(slot);
                return;
            }
            // Cloned because a view would share m_image's buffer, which the next setImage of the
            // same size overwrites in place.
            m_templates[slot] = m_image(r).clone();
            cut = true;
        });
    }

    Status search(const std::vector<Search>& searches, const tracksearch::Params& params,
                  std::vector<tracksearch::Outcome>& outcomes) override
    {
        // Sized before the parallel run so each worker writes only its own element; a search whose
        // slot has no template keeps the default Outcome.
        outcomes.assign(searches.size(), tracksearch::Outcome{});
        return RunGuarded([&] {
            cv::parallel_for_(cv::Range(0, int(searches.size())), [&](const cv::Range& range) {
                // Each worker thread keeps its own work images across calls, so concurrent
                // searches never share scratch.
                thread_local tracksearch::Scratch scratch;
                for (int k = range.start; k < range.end; ++k) {
                    const Search& s = searches[size_t(k)];
                    const auto t = m_templates.find(s.slot);
                    if (t != m_templates.end())
                        outcomes[size_t(k)] =
                            tracksearch::SearchFeature(m_image, t->second, s.left, s.top, s.w, s.h, params, scratch);
                }
            });
        });
    }

private:
    cv::Mat m_image;
    std::map<int, cv::Mat> m_templates;
};

} // namespace

// Exported with C linkage for loading by name; the caller owns the returned object.
extern "C" __attribute__((visibility("default"))) TrackImaging* tavro_track_imaging()
{
    return new OpenCvTrackImaging;
}
