// The module's one export: the picture writers behind the table of pictures_module.h.
#include "pictures_module.h"

#include "picture_recorder.h"

namespace {

// The recorder behind the interface the program knows, so that the program never calls
// into the recorder's own code, which lives here with libpng and giflib.
class RecordedFiles final : public pictures::PictureFiles {
public:
    explicit RecordedFiles(std::unique_ptr<pictures::PictureRecorder> recorder) : recorder_(std::move(recorder)) {}

    void program_paused(std::uint64_t t, const pc::Machine& machine) override { recorder_->program_paused(t, machine); }
    void snapshot_taken(std::uint64_t t, const pc::Machine& machine) override { recorder_->snapshot_taken(t, machine); }
    void run_ended(std::uint64_t t, const pc::Machine& machine) override { recorder_->run_ended(t, machine); }
    std::optional<std::string> error() const override { return recorder_->error(); }

private:
    std::unique_ptr<pictures::PictureRecorder> recorder_;
};

std::unique_ptr<pictures::PictureFiles> open_files(const pictures::PictureOptions& options, std::string& why_not) {
    auto recorder = pictures::PictureRecorder::create(options, why_not);
    if (!recorder) return nullptr;
    return std::make_unique<RecordedFiles>(std::move(recorder));
}

constexpr pictures::PicturesModule kModule{
    .interface = pictures::kPicturesModuleInterface,
    .size = sizeof(pictures::PicturesModule),
    .open_files = &open_files,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const pictures::PicturesModule* tapatan_pictures_module(
    std::uint32_t interface) {
    return interface == pictures::kPicturesModuleInterface ? &kModule : nullptr;
}
