// The knight's animations: one pose function per animation, of its phase.
#include "Knight.h"

#include <cmath>

namespace {

// Smoothstep: 0 at t = 0, 0.5 at 0.5 and 1 at 1, with zero slope at both ends. It does not clamp,
// so t must lie in 0..1.
double Ease(double t) {
    return t * t * (3 - 2 * t);
}

} // namespace

double Wave(double t, double cycles) {
    return std::sin(2 * Pi * cycles * t);
}

TPose Stand(double t) {
    TPose p;
    // Whole numbers of cycles make phase 1 equal phase 0, so the loop closes. At t = 0 the waves
    // vanish, which makes Stand(0) the neutral pose that other animations start from.
    p.Breath = Wave(t, 2);
    p.Lift = 0.6 * Wave(t, 2);
    p.ArmSwing = {0.1 + 0.12 * Wave(t, 2), 0.1 - 0.12 * Wave(t, 2)};
    p.ArmRaise = {0.15, 0.15};
    p.Elbow = {0.35 + 0.15 * Wave(t, 2), 0.25 + 0.15 * Wave(t, 2)};
    p.Look = 0.5 * Wave(t);
    p.Tilt = 0.06 * Wave(t);
    p.Knee = {0.05, 0.05};
    return p;
}

TPose Run(double t, double stride) {
    TPose p;
    const double w = Wave(t);
    p.Lean = 0.25;
    p.Swing = {stride * w, -stride * w};
    // Only the leg swung backwards bends further: at t = 0.75, w = -1 gives the right knee 0.9
    // while the left keeps 0.4.
    p.Knee = {0.4 + 0.5 * std::max(0.0, -w), 0.4 + 0.5 * std::max(0.0, w)};
    p.ArmSwing = {-0.8 * w, 0.8 * w};
    p.Elbow = {0.9, 0.9};
    p.ArmRaise = {0.1, 0.1};
    p.Lift = 1.5 * std::fabs(Wave(t));
    return p;
}

// From straight legs the shin ends 1.7 - 0.9 = 0.8 behind the vertical, which keeps the feet
// roughly under the hips. Lift needs no change, because PoseKnight lowers the body until a foot
// meets the ground.
TPose Crouch(TPose p) {
    for (int s = 0; s < 2; ++s) {
        p.Swing[s] += 0.9;
        p.Knee[s] += 1.7;
    }
    p.Lean += 0.3;
    return p;
}

TPose Attack(double t) {
    TPose p = Stand(0);
    // Rises from 0 to 1 by t = 0.4, then returns to 0 at t = 1.
    const double raise = t < 0.4 ? Ease(t / 0.4) : 1 - Ease((t - 0.4) / 0.6);
    p.ArmSwing[0] = -0.4 + 3.0 * raise;
    p.Elbow[0] = 0.3 + 0.6 * raise;
    p.Lean = 0.3 * (1 - raise) - 0.1;
    p.Swing = {0.3, -0.2};
    return p;
}

TPose Pain(double t, int kind) {
    TPose p = Stand(0);
    const double h = std::sin(Pi * t);
    if (kind == 0) p.Lean = -0.35 * h, p.ArmRaise = {0.15 + 0.7 * h, 0.15 + 0.7 * h};
    if (kind == 1) p.Tilt = 0.35 * h, p.Nod = 0.4 * h;
    if (kind == 2) p.Lean = 0.5 * h, p.Knee = {0.6 * h, 0.6 * h}, p.Swing = {0.4 * h, 0.4 * h};
    return p;
}

TPose Jump(double t) {
    TPose p = Stand(0);
    const double crouch = t < 0.25 ? std::sin(Pi * 2 * t) : 0;
    p.Swing = {0.5 * crouch, 0.5 * crouch};
    p.Knee = {1.0 * crouch + 0.2, 1.0 * crouch + 0.2};
    p.Lift = t < 0.25 ? 0 : 12 * std::sin(Pi * (t - 0.25) / 0.75);
    p.ArmSwing = {1.5 * (1 - crouch) * std::sin(Pi * t), 1.5 * (1 - crouch) * std::sin(Pi * t)};
    return p;
}

TPose Flip(double t) {
    // The jump pose is over at t = 1 / 1.2 and held from there; its Lift is replaced below.
    TPose p = Jump(std::min(t * 1.2, 1.0));
    p.Spin = 2 * Pi * Ease(t); // a full turn over backwards
    p.Lift = 8 * std::sin(Pi * t);
    return p;
}

TPose Salute(double t) {
    TPose p = Stand(0);
    const double up = std::sin(Pi * t);
    p.ArmSwing[0] = 2.2 * up;
    p.Elbow[0] = 0.35 + 1.8 * up;
    p.ArmRaise[0] = 0.15 + 0.45 * up;
    p.Nod = -0.15 * up;
    return p;
}

TPose Taunt(double t) {
    TPose p = Stand(0);
    const double w = Wave(t, 2);
    p.ArmRaise = {1.2 + 0.5 * w, 1.2 - 0.5 * w};
    p.Elbow = {1.2, 1.2};
    p.Tilt = 0.15 * w;
    p.Lift = 0.8 * std::fabs(w);
    p.Look = 0.3 * w;
    return p;
}

TPose WaveArm(double t) {
    TPose p = Stand(0);
    p.ArmRaise[1] = 2.1 + 0.25 * Wave(t, 2);
    p.Elbow[1] = 0.8 + 0.7 * Wave(t, 2);
    p.Look = -0.3;
    return p;
}

TPose Point(double t) {
    TPose p = Stand(0);
    const double up = std::sin(Pi * std::min(t * 1.3, 1.0));
    p.ArmSwing[1] = 1.55 * up;
    p.Elbow[1] = 0.05;
    p.Look = 0.25 * up;
    return p;
}

TPose Death(double t, int kind) {
    TPose p = Stand(0);
    // The last of 6 frames has t = 5/6 and f = 0.93, so a fall stops just short of its full angle.
    const double f = Ease(t);
    p.Knee = {0.5 * std::sin(Pi * t), 0.5 * std::sin(Pi * t)};
    p.ArmRaise = {0.15 + 1.0 * f, 0.15 + 1.0 * f};
    if (kind == 0) p.Fall = 1.5 * f, p.Nod = -0.3 * f;
    if (kind == 1) p.Fall = -1.45 * f, p.Nod = 0.4 * f, p.ArmSwing = {1.2 * f, 1.2 * f};
    if (kind == 2) p.FallSide = 1.45 * f, p.Turn = 1.5 * f, p.Tilt = 0.3 * f;
    return p;
}

// WriteMD2 pairs these rows with its names by position and requires 198 frames in total. Run needs
// a lambda because a std::function of one argument cannot use its default stride.
std::vector<TRow> MD2Rows() {
    return {
        {40, Stand},
        {6, [](double t) { return Run(t); }},
        {8, Attack},
        {4, [](double t) { return Pain(t, 0); }},
        {4, [](double t) { return Pain(t, 1); }},
        {4, [](double t) { return Pain(t, 2); }},
        {6, Jump},
        {12, Flip},
        {11, Salute},
        {17, Taunt},
        {11, WaveArm},
        {12, Point},
        {19, [](double t) { return Crouch(Stand(t)); }},
        {6, [](double t) { return Crouch(Run(t, 0.35)); }},
        {9, [](double t) { return Crouch(Attack(t)); }},
        {4, [](double t) { return Crouch(Pain(t, 0)); }},
        {5, [](double t) { return Crouch(Death(t, 2)); }},
        {6, [](double t) { return Death(t, 0); }},
        {6, [](double t) { return Death(t, 1); }},
        {8, [](double t) { return Death(t, 2); }},
    };
}
