#include "play/PlayModel.h"

#include "device/GlobalSettings.h"
#include "device/GuitarStatus.h"
#include "device/RK4Channel.h"
#include "engine/KVContext.h"

juce::String PlayModel::buildSystemInfoReport()
{
    juce::StringArray lines;
    lines.add ("Date/Time: " + juce::Time::getCurrentTime().toString (true, true, false, false));
    lines.add ("Computer name: " + juce::SystemStats::getComputerName());
    lines.add ("Computer speed: " + juce::String (juce::SystemStats::getCpuSpeedInMegahertz()) + "MHz");
    lines.add ("Computer cpu vendor: " + juce::SystemStats::getCpuVendor());
    lines.add ("Computer num cpus: " + juce::String (juce::SystemStats::getNumCpus()));
    lines.add ("Computer os: " + juce::SystemStats::getOperatingSystemName());
    lines.add ("Computer memory: " + juce::String (juce::SystemStats::getMemorySizeInMegabytes()) + "MB");
    lines.add (juce::String (KV_APP_NAME) + " app version: " + KV_APP_VERSION);
    lines.add ("App number of bits: 64");
    lines.add ("Patch caches: " + juce::String (numPatchCaches_));

    if (guitarStatus_ != nullptr)
    {
        lines.add ("Controller version: " + guitarStatus_->getControllerVersionText());
        lines.add ("Receiver version: " + guitarStatus_->getReceiverVersionText());
    }

    juce::uint32 lm = 0, pt = 0;

    if (globalSettings_ != nullptr && globalSettings_->getLmSerialNumber (lm) && globalSettings_->getPtSerialNumber (pt))
        lines.add ("Serial Number: " + GlobalSettings::formatSerialNumber (lm, pt));

    if (auto* rk4 = context_ != nullptr ? context_->getRK4Channel() : nullptr)
    {
        if (rk4->firmwareMajor > 0)
            lines.add ("RK-4 version: " + rk4->formatDeviceVersion());

        if (rk4->bootloaderMajor > 0)
            lines.add ("RK-4 Bootloader version: " + juce::String (rk4->bootloaderMajor) + "." + juce::String (rk4->bootloaderMinor));
    }

    auto channelOf = [] (RemoteDevInt& value) { return value.isValid() ? value.getValue() : -1; };

    if (globalSettings_ != nullptr)
    {
        lines.add ("Controller Radio Channel: " + juce::String (channelOf (globalSettings_->getControllerRadioChannel())));
        lines.add ("Receiver Radio Channel: " + juce::String (channelOf (globalSettings_->getReceiverRadioChannel())));
    }

    return lines.joinIntoString ("\r\n");
}
