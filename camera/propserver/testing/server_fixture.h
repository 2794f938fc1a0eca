/*
 * Sets up COM with the property server's classes registered, and tears it down in an order that
 * proves the server let go of its objects. The registrations and the camera set are members, so
 * they exist before the constructor body runs and the registrations outlast the destructor body.
 * Camera and filter are made on first use and then shared by the whole test. A test drops its own
 * interface pointers before the fixture is destroyed, or the count of loaded servers will not
 * reach zero.
 */
#pragma once

// The property server loaded by its path for a test, the camera's
// simulated capture filter with the server's plug-in inside, and a page
// area that keeps the dialogs pages make in it.

#include <gtest/gtest.h>

#include <vector>

#include "camera/propserver/class_ids.h"
#include "platform/com/apartment.h"
#include "platform/com/class_factory.h"
#include "platform/dialogs/dialog_model.h"
#include "platform/filters/property_filter.h"
#include "platform/filters/property_pages.h"
#include "platform/filters/testing/simulated_camera.h"
#include "platform/filters/testing/test_camera.h"

namespace propserver::testing {

class RecordingArea : public filters::PageArea {
public:
    bool CreateDialog(dialogs::DialogModel &dialog) override
    {
        // A refused dialog is not recorded, so a test can see how a page copes with a failed
        // creation.
        if (refuse)
            return false;
        dialogs.push_back(&dialog);
        return true;
    }
    void DestroyDialog(dialogs::DialogModel &dialog) override
    {
        // The style is read before the dialog goes, since a test can no longer ask for it
        // afterwards.
        exStylesAtDestroy.push_back(uint32_t(dialog.GetWindowLong(dialogs::GWL_EXSTYLE)));
        std::erase(dialogs, &dialog);
    }
    void ShowDialog(dialogs::DialogModel &, bool shown) override { visible = shown; }
    void MoveDialog(dialogs::DialogModel &, const filters::RECT &to) override { place = to; }

    // The dialog created last; at least one must be alive.
    dialogs::DialogModel &Current() const { return *dialogs.back(); }

    std::vector<dialogs::DialogModel *> dialogs;
    std::vector<uint32_t> exStylesAtDestroy;
    bool visible = false;
    filters::RECT place;
    bool refuse = false;
};

class ServerTest : public ::testing::Test {
protected:
    ServerTest()
    {
        EXPECT_EQ(com::CoInitialize(nullptr), com::S_OK);
        filters::testing::ResetTestCamera();
    }
    ~ServerTest() override
    {
        // The filter goes before the cameras, and both before unused libraries are freed, because
        // an object still held keeps its server loaded. The count is taken while COM is still
        // initialized.
        filter_.Reset();
        cameras_.reset();
        com::CoFreeUnusedLibraries();
        EXPECT_EQ(com::LoadedServers(), 0u) << "every object of the server released";
        com::CoUninitialize();
    }

    // The camera's filter, with the flicker plug-in inside.
    com::Ptr<filters::IBaseFilter> &Filter()
    {
        if (filter_)
            return filter_;
        // Called for its effect: a camera must exist before the first camera's filter is asked
        // for.
        camera();
        filter_ = filters::testing::FirstCameraFilter();
        return filter_;
    }

    filters::testing::SimulatedCamera &camera()
    {
        if (camera_ == nullptr)
            camera_ = &cameras_->Add(u"Desk camera", filters::testing::TestCameraAnswer());
        return *camera_;
    }

    // Made by its class object from the loaded server, as the frame does.
    template <class I>
    com::Ptr<I> Make(const GUID &clsid, com::HRESULT *result = nullptr)
    {
        com::Ptr<I> made;
        const com::HRESULT hr = com::CoCreateInstance(clsid, nullptr, 0, I::Iid, made.PutVoid());
        if (result != nullptr)
            *result = hr;
        return made;
    }

    com::ServerRegistration plugin_{CLSID_CustomCameraProp, RVCAMDX_LIBRARY};
    com::ServerRegistration flickerPage_{CLSID_AntiFlickerPage, RVCAMDX_LIBRARY};
    com::ServerRegistration procAmpPage_{CLSID_ProcAmpPage, RVCAMDX_LIBRARY};
    com::ServerRegistration cameraControlPage_{CLSID_CameraControlPage, RVCAMDX_LIBRARY};
    filters::PluginRegistration inFilters_{CLSID_CustomCameraProp};
    std::unique_ptr<filters::testing::SimulatedCameras> cameras_ =
        std::make_unique<filters::testing::SimulatedCameras>();
    // Points at the object cameras_ handed out, so it is not to be used once cameras_ is reset.
    filters::testing::SimulatedCamera *camera_ = nullptr;
    com::Ptr<filters::IBaseFilter> filter_;
};

} // namespace propserver::testing
