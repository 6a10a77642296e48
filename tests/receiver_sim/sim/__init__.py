"""A stand-in for the receiver side of every protocol the Tavelo client speaks.

One module per protocol; `identity` ties them together for one simulated
receiver, `main` runs one or more identities in one asyncio loop.
"""
