// The rule transition of the scenario layers: technique "universal", float
// "Smooth". The effect file must exist for the effect to be made; what runs
// is the program registered for "transition" by the scenario
// (script/scenario_layer_port.cpp).
