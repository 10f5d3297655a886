// The simulated device: filled in by the driver.
