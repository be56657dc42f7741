#pragma once

class Windows;

// Registers every window of the workstation with the one place that opens windows.
void registerWindows(Windows& windows);
