/*
 * Wraps the filling overload of buildSystemInfoReport to return its report.
 */
#include "PlayModel.h"


juce::String PlayModel::buildSystemInfoReport()
{
    juce::String report;
    buildSystemInfoReport (report);
    return report;
}
