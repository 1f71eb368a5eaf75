#!/usr/bin/python3
"""Checks the Kubernetes manifests offline, without a cluster.

Each object is checked against the API's own types as Debian's Kubernetes Python client
(python3-kubernetes) knows them: every field name, the kind of every value (object, list,
text, number, true or false) and the fields that must be there. Then what ties the objects
together and to the server: the selectors and the pods' labels, the probes and the port, the
autoscaler's target and the CPU it needs requested, and the stop of a pod against the drain.

Usage: check_manifests.py FILE.yaml...   (exit 1 on any problem, each one named)
"""
import re
import sys

import kubernetes.client as api
import yaml

# The model of each kind. autoscaling/v2 has the shape of v2beta2, the newest this client has.
MODELS = {
    ("apps/v1", "Deployment"): "V1Deployment",
    ("v1", "Service"): "V1Service",
    ("autoscaling/v2", "HorizontalPodAutoscaler"): "V2beta2HorizontalPodAutoscaler",
    ("policy/v1", "PodDisruptionBudget"): "V1PodDisruptionBudget",
}
# Primitive types; "object" is an int-or-string (a port, a share of replicas) or free-form.
PRIMITIVES = {"str": (str,), "int": (int,), "bool": (bool,), "float": (int, float),
              "object": (int, str, dict, list), "datetime": (str,)}


def check_value(value, type_name, path, problems):
    """Adds to `problems` what in `value` does not fit the client's type `type_name`."""
    if type_name.startswith("list["):
        if not isinstance(value, list):
            problems.append(f"{path}: a list expected")
            return
        for i, item in enumerate(value):
            check_value(item, type_name[5:-1], f"{path}[{i}]", problems)
        return
    mapping = re.fullmatch(r"dict\(str, (.+)\)", type_name)
    if mapping:
        if not isinstance(value, dict):
            problems.append(f"{path}: a mapping expected")
            return
        for key, item in value.items():
            check_value(item, mapping.group(1), f"{path}.{key}", problems)
        return
    if type_name in PRIMITIVES:
        # YAML's true is no number: bool is a subclass of int in Python.
        if not isinstance(value, PRIMITIVES[type_name]) or (
                type_name != "bool" and isinstance(value, bool)):
            problems.append(f"{path}: {type_name} expected, not {value!r}")
        return
    model = getattr(api, type_name)
    if not isinstance(value, dict):
        problems.append(f"{path}: an object ({type_name}) expected")
        return
    fields = {json_name: attr for attr, json_name in model.attribute_map.items()}
    known = {}
    for key, item in value.items():
        if key not in fields:
            problems.append(f"{path}.{key}: no such field in {type_name}")
            continue
        known[fields[key]] = item
        check_value(item, model.openapi_types[fields[key]], f"{path}.{key}", problems)
    # The client's models refuse a required field left out when they are made.
    try:
        model(**known)
    except ValueError as error:
        problems.append(f"{path}: {error}")


def matches(selector, labels):
    return all(labels.get(key) == value for key, value in selector.items())


def check_ties(objects, problems):
    """What ties the objects together and to the server."""
    deployments = [o for o in objects if o["kind"] == "Deployment"]
    if len(deployments) != 1:
        problems.append("one Deployment expected")
        return
    deployment = deployments[0]
    spec = deployment["spec"]
    pod = spec["template"]
    labels = pod["metadata"].get("labels", {})
    if not matches(spec["selector"].get("matchLabels", {}), labels):
        problems.append("Deployment: its selector does not match its pods' labels")
    container = pod["spec"]["containers"][0]
    port_names = {p.get("name") for p in container.get("ports", [])}
    port_numbers = {p["containerPort"] for p in container.get("ports", [])}
    for probe in ("readinessProbe", "livenessProbe"):
        get = container.get(probe, {}).get("httpGet")
        if not get or get.get("path") != "/healthz":
            problems.append(f"Deployment: {probe} is not GET /healthz")
        elif get.get("port") not in port_names | port_numbers:
            problems.append(f"Deployment: {probe} asks a port the container does not have")
    env = {e["name"]: e.get("value") for e in container.get("env", [])}
    drain = int(env.get("SORANE_DRAIN_SECONDS", "8"))
    pause = 0
    command = container.get("lifecycle", {}).get("preStop", {}).get("exec", {}).get("command")
    if command and command[0] == "sleep":
        pause = int(command[1])
    grace = pod["spec"].get("terminationGracePeriodSeconds", 30)
    if grace <= pause + drain:
        problems.append(f"Deployment: a grace period of {grace} s does not cover the preStop "
                        f"pause ({pause} s) and the drain ({drain} s)")
    resources = container.get("resources", {})
    if "cpu" not in resources.get("requests", {}):
        problems.append("Deployment: no CPU request, which the autoscaler measures against")
    args = container.get("args", [])
    if "--threads" in args:
        threads = int(args[args.index("--threads") + 1])
        limit = resources.get("limits", {}).get("cpu")
        if limit is not None and threads > float(str(limit).rstrip("m")) / (
                1000 if str(limit).endswith("m") else 1):
            problems.append("Deployment: more threads than the CPU limit gives cores")
    for o in objects:
        kind, name = o["kind"], o["metadata"]["name"]
        if kind == "Service":
            if not matches(o["spec"].get("selector", {}), labels):
                problems.append(f"Service {name}: its selector does not match the pods")
            for port in o["spec"]["ports"]:
                if port.get("targetPort") not in port_names | port_numbers:
                    problems.append(f"Service {name}: targetPort is not a port of the container")
        elif kind == "HorizontalPodAutoscaler":
            target = o["spec"]["scaleTargetRef"]
            if (target["kind"], target["name"]) != ("Deployment", deployment["metadata"]["name"]):
                problems.append(f"HorizontalPodAutoscaler {name}: it does not scale the Deployment")
            if o["spec"].get("minReplicas", 1) < spec.get("replicas", 1):
                problems.append(f"HorizontalPodAutoscaler {name}: fewer replicas than deployed")
        elif kind == "PodDisruptionBudget":
            if not matches(o["spec"]["selector"].get("matchLabels", {}), labels):
                problems.append(f"PodDisruptionBudget {name}: its selector does not match the pods")
            if o["spec"].get("maxUnavailable", 0) >= spec.get("replicas", 1):
                problems.append(f"PodDisruptionBudget {name}: it lets every pod go at once")


def main(paths):
    problems = []
    objects = []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for document in yaml.safe_load_all(f):
                if not document or document.get("kind") == "Kustomization":
                    continue
                key = (document.get("apiVersion"), document.get("kind"))
                if key not in MODELS:
                    problems.append(f"{path}: no model for {key[1]} of {key[0]}")
                    continue
                check_value(document, MODELS[key], f"{path}: {key[1]}", problems)
                objects.append(document)
    if not problems:
        check_ties(objects, problems)
    for problem in problems:
        print(f"check_manifests.py: {problem}", file=sys.stderr)
    if problems:
        return 1
    print(f"{len(objects)} objects: every field known to the Kubernetes {api.__version__} "
          f"Python client's API types, with values of the right kind and no required field "
          f"left out; selectors, probes, ports, the autoscaler's target and the stop against "
          f"the drain agree")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
