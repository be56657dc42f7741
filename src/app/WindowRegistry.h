#pragma once

class AppContext;

// Registers every window of the workstation with the one place that opens windows, and links them.
void registerWindows(AppContext& app);
